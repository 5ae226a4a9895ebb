#pragma once
// The COM port dialog, a Qt view over ComPortPresenter (the list's rules, OK's parsing): a list
// of the ports that can be opened now (each with its device and, where the system knows it, the
// adapter's description, so a user recognises the adapter) and, where the update family offers
// it, a transfer rate. A timer and a watch on the port folders ask the presenter to look again.
#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QString>

#include "app/ComPortPresenter.h"
#include "comm/port/PortWatch.h"
#include "comm/port/SerialPort.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QPushButton;
class QStandardItemModel;
class QTimer;

namespace ktr::app {

// Every serial device the system knows, from Qt's serial port information.
std::vector<PortDetails> SystemPortDetails();

class TComPortForm : public QDialog, private ComPortView {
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
    void ShowChosenDetails();

    // ComPortView.
    void InsertPortRow(int row, const PortRow &port) override;
    void RemovePortRow(int row) override;
    void DescribePortRow(int row, const PortRow &port) override;
    void PortRowsChanged() override;
    int ChosenPortRow() const override;
    void ChoosePortRow(int row) override;
    void ShowRateBox(bool visible, const std::string &chosen) override;
    std::string ChosenPortText() const override;
    std::string ChosenRateText() const override;

    ComPortPresenter presenter_;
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
