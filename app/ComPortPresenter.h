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

    // While the dialog is open the view calls PollPorts this often, and this long after the
    // system said devices changed (a plugged adapter brings several notices: they settle first).
    static constexpr int kPollIntervalMs = 1000;
    static constexpr int kSettleMs = 100;

    // The rate box's entries, in order.
    static const std::vector<std::string> &RateChoices();

    // The dialog opens: every port is probed once and the first one chosen. A probe that fails
    // leaves the list empty; its message comes back for the exception box. Throws nothing.
    std::optional<std::string> Start();
    // Looks for ports that came or went and refreshes the descriptions. A look that fails is
    // tried again by the next one. Throws nothing.
    void PollPorts();
    // OK: stores the chosen port and rate. Throws ktr::Exception when a text is no number (an
    // empty port list); the state is then unchanged.
    void Button1Click();
    // OK as the dialog runs it: the dialog closes with OK whatever comes back, which is the
    // exception box's text when Button1Click failed. Throws nothing.
    std::optional<std::string> OkClicked();

private:
    void InsertPort(int portNo);
    int RowOf(int portNo) const; // -1: not listed
    int ChosenPort() const;      // -1: none
    bool Describe();             // true when a row's description or tool tip changed
    void Look();

    ComPortView &view_;
    MainState &main_;
    comm::PortWatch watch_;
    PortDetailsSource details_;
    std::vector<PortRow> rows_; // as the view lists them
};

} // namespace ktr::app
