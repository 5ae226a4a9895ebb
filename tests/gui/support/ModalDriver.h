#pragma once
// Acts on a modal window of our own once it is up: a timer on the test's thread looks for the
// active modal widget of the given class and runs the action on it (for dialogs that are real
// widgets rather than boxes of the Dialogs seam).
#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace ktr::app::test {

template <class Window> void WhenModal(std::function<void(Window &)> action, int timeoutMs = 5000) {
    auto *timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, timeoutMs, action] {
        *waited += 10;
        if (auto *window = dynamic_cast<Window *>(QApplication::activeModalWidget())) {
            timer->deleteLater();
            timer->stop();
            action(*window);
        } else if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

} // namespace ktr::app::test
