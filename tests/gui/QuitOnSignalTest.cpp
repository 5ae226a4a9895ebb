// The desktop program on SIGTERM and SIGHUP: every event loop ends, a modal one too, and the
// application quits (aboutToQuit, which an update dialog answers with Cancel).
#include <csignal>

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include "app/qt/QuitOnSignal.h"

class QuitOnSignalTest : public QObject {
    Q_OBJECT
private slots:
    void aSignalEndsEveryEventLoopAndQuits_data();
    void aSignalEndsEveryEventLoopAndQuits();
};

void QuitOnSignalTest::aSignalEndsEveryEventLoopAndQuits_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void QuitOnSignalTest::aSignalEndsEveryEventLoopAndQuits() {
    QFETCH(int, signal);
    QObject owner;
    ktr::app::QuitOnTerminationSignals(&owner);
    bool quitting = false, modalEnded = false;
    const auto connection =
        connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { quitting = true; });
    QTimer::singleShot(0, this, [&] {
        QEventLoop modal; // as a modal dialog's
        QTimer::singleShot(0, this, [signal] { ::raise(signal); });
        modal.exec();
        modalEnded = true;
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(modalEnded);
    QVERIFY(quitting);
    disconnect(connection);
}

QTEST_MAIN(QuitOnSignalTest)
#include "QuitOnSignalTest.moc"
