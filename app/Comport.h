#pragma once
// The COM port dialog: lists the ports that can be opened now (each with its device, so a Linux
// user recognises the adapter) and, where the update family offers it, a transfer rate. OK stores
// the choice in the main window's state; Cancel changes nothing.
#include <functional>
#include <memory>

#include <QDialog>

#include "comm/port/SerialPort.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QPushButton;

namespace ktr::app {

struct MainState;

class TComPortForm : public QDialog {
    Q_OBJECT

public:
    using PortFactory = std::function<std::unique_ptr<comm::SerialPort>()>;

    // Probes the ports at once, through `makePort`. `centreOn` (the main window) is the dialog's
    // transient parent: it is centred on it and stays above it. The caller owns the dialog.
    explicit TComPortForm(MainState &main, QWidget *centreOn = nullptr,
                          PortFactory makePort = comm::MakeSystemSerialPort);

private:
    void FormCreate(const PortFactory &makePort);
    // Throws ktr::Exception when a text is no number (an empty port list).
    void Button1Click();

    MainState &main_;
    QFrame *Panel1;
    QGroupBox *GroupBox1;
    QComboBox *ComboBox1;
    QGroupBox *GroupBox2;
    QComboBox *ComboBox2;
    QPushButton *Button1;
    QPushButton *Button2;
};

} // namespace ktr::app
