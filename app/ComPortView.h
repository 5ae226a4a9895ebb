#pragma once
// What the COM port dialog shows for its presenter (ComPortPresenter): a list of ports, each a
// row with its name ("COMn"), device and description, one of them chosen, and a transfer rate
// box. Each toolkit's dialog implements it. Texts are UTF-8.
#include <string>

namespace ktr::app {

struct PortRow {
    int portNo = 0;
    std::string name;        // "COM3"
    std::string device;      // what the system calls it, as comm::PortDisplayName says
    std::string description; // the adapter's, where the system knows it
    std::string toolTip;     // device, description, maker and USB ids, one a line
};

class ComPortView {
public:
    virtual ~ComPortView() = default;

    virtual void InsertPortRow(int row, const PortRow &port) = 0;
    virtual void RemovePortRow(int row) = 0;
    // A row's description and tool tip changed.
    virtual void DescribePortRow(int row, const PortRow &port) = 0;
    // Rows were added, removed or described: a view may fit its list to them.
    virtual void PortRowsChanged() = 0;
    // The chosen row; -1: none.
    virtual int ChosenPortRow() const = 0;
    virtual void ChoosePortRow(int row) = 0;
    // The rate box (RateChoices): shown or hidden, with the given entry chosen.
    virtual void ShowRateBox(bool visible, const std::string &chosen) = 0;
    // The texts that OK reads: the chosen port's name (empty without ports) and the chosen rate.
    virtual std::string ChosenPortText() const = 0;
    virtual std::string ChosenRateText() const = 0;
};

} // namespace ktr::app
