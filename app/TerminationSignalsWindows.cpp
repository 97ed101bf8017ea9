// Windows' side of the seam: a log-off or shut-down asks the running programs to save their data
// (Qt's commitDataRequest, on WM_QUERYENDSESSION) before it ends them; the window ends then as
// "Exit" does.
#include <QGuiApplication>
#include <QSessionManager>

#include "app/TerminationSignals.h"

namespace tarvik {

void OnTerminationSignals(QObject* context, std::function<void()> onSignal) {
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, context,
                     [onSignal = std::move(onSignal)](QSessionManager&) { onSignal(); });
}

}  // namespace tarvik
