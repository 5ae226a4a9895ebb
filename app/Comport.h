#pragma once
// The COM port dialog: lists the ports that can be opened now (each with its device and, where
// the system knows it, the adapter's description, so a user recognises the adapter) and, where
// the update family offers it, a transfer rate. The list follows the cable while the dialog is
// open: a port whose device appears is probed and added, one whose device goes is removed. OK
// stores the choice in the main window's state; Cancel changes nothing.
#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QList>
#include <QString>

#include "comm/port/PortWatch.h"
#include "comm/port/SerialPort.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QPushButton;
class QStandardItemModel;
class QTimer;

namespace ktr::app {

struct MainState;

// What the system says about the adapter behind a serial device, without opening it.
struct PortDetails {
    QString device; // canonical path (on Windows \\.\COMn), as the port list shows it
    QString description;
    QString manufacturer;
    std::optional<quint16> vendorId, productId; // USB adapters
};
using PortDetailsSource = std::function<QList<PortDetails>()>;
// Every serial device the system knows, from Qt's serial port information.
QList<PortDetails> SystemPortDetails();

class TComPortForm : public QDialog {
    Q_OBJECT

public:
    using PortFactory = comm::PortWatch::PortFactory;

    // Probes the ports at once, through `makePort`. `centreOn` (the main window) is the dialog's
    // transient parent: it is centred on it and stays above it. The caller owns the dialog.
    explicit TComPortForm(MainState &main, QWidget *centreOn = nullptr,
                          PortFactory makePort = comm::MakeSystemSerialPort,
                          PortDetailsSource details = SystemPortDetails);

    // Looks for ports that came or went and refreshes the descriptions. A timer runs it about
    // once a second, and soon after a change in the port folders; tests call it directly.
    void PollPorts();

private:
    void FormCreate();
    // Throws ktr::Exception when a text is no number (an empty port list).
    void Button1Click();
    void InsertPort(int portNo);
    int RowOf(int portNo) const; // -1: not listed
    int ChosenPort() const;      // -1: none
    void Describe();
    void FitPopup();
    void ShowChosenDetails();

    MainState &main_;
    comm::PortWatch watch_;
    PortDetailsSource details_;
    QStandardItemModel *ports_ = nullptr;
    QTimer *pollTimer_ = nullptr;
    QFrame *Panel1;
    QGroupBox *GroupBox1;
    QComboBox *ComboBox1;
    QGroupBox *GroupBox2;
    QComboBox *ComboBox2;
    QPushButton *Button1;
    QPushButton *Button2;
};

} // namespace ktr::app
