#include "mainwindow/AppState.h"

#include <QCoreApplication>
#include <QThread>
#include <cassert>

namespace morvane {

AppState &appState()
{
    // Round trips run on other threads; what they need of the state is
    // handed to them, never read from here.
    assert(!QCoreApplication::instance() ||
           QThread::currentThread() == QCoreApplication::instance()->thread());
    static AppState state;
    return state;
}

void resetAppState()
{
    appState() = AppState{};
}

} // namespace morvane
