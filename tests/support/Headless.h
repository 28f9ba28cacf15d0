#pragma once

// What a test binary with an application object needs to run by hand as it runs under CTest: no
// window system (offscreen) unless the environment names one. Called before the application
// object exists, which reads it.

#include <QtGlobal>

namespace quorlane::testing {

inline void RunHeadlessUnlessTold()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace quorlane::testing
