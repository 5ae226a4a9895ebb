#pragma once
// The COM port dialog's rules: the list holds the ports that can be opened now, in ascending
// order, and follows the cable while the dialog is open (a port whose device appears is probed
// and added, one whose device goes is removed); the choice stays while its port is there, else
// the first port is chosen. Descriptions come from what the system knows of each device. The
// rate box is offered where the update family or manual mode allows it. OK stores the choice in
// the main window's state; Cancel changes nothing. Standard C++ only; the dialog is a
// ComPortView.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ComPortView.h"
#include "app/MainState.h"
#include "comm/port/PortWatch.h"

namespace ktr::app {

// What the system says about the adapter behind a serial device, without opening it.
struct PortDetails {
    std::string device; // as comm::PortDisplayName shows it (on Windows \\.\COMn)
    std::string description;
    std::string manufacturer;
    std::optional<std::uint16_t> vendorId, productId; // USB adapters
};
using PortDetailsSource = std::function<std::vector<PortDetails>()>;

class ComPortPresenter {
public:
    // Probes no port yet: Start does.
    ComPortPresenter(ComPortView &view, MainState &main, comm::PortWatch watch,
                     PortDetailsSource details);

    // The rate box's entries, in order.
    static const std::vector<std::string> &RateChoices();

    // The dialog opens: every port is probed once and the first one chosen.
    void Start();
    // Looks for ports that came or went and refreshes the descriptions (about once a second,
    // and soon after a change in the port folders).
    void PollPorts();
    // OK: stores the chosen port and rate. Throws ktr::Exception when a text is no number (an
    // empty port list); the state is then unchanged, and the dialog still closes with OK.
    void Button1Click();

private:
    void InsertPort(int portNo);
    int RowOf(int portNo) const; // -1: not listed
    int ChosenPort() const;      // -1: none
    bool Describe();             // true when a row's description or tool tip changed

    ComPortView &view_;
    MainState &main_;
    comm::PortWatch watch_;
    PortDetailsSource details_;
    std::vector<PortRow> rows_; // as the view lists them
};

} // namespace ktr::app
