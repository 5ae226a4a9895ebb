#include "app/ComPortPresenter.h"

#include <charconv>
#include <cstdio>

#include "app/Boxes.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "comm/port/PortNames.h"
#include "update/Unit880_2.h"

namespace ktr::app {
namespace {

// The rate box's entries: family 880's transfer rates, right-aligned in six places.
std::string RateChoice(int rate) {
    char text[16];
    std::snprintf(text, sizeof text, "%6d", rate);
    return text;
}

std::string ToolTip(const std::string &device, const PortDetails *details) {
    std::string tip = device;
    if (!details) return tip;
    if (!details->description.empty()) tip += "\n" + details->description;
    if (!details->manufacturer.empty()) tip += "\n" + details->manufacturer;
    if (details->vendorId && details->productId) {
        char ids[64];
        std::snprintf(ids, sizeof ids, "USB vendor id %04x, product id %04x",
                      unsigned{*details->vendorId}, unsigned{*details->productId});
        tip += "\n";
        tip += ids;
    }
    return tip;
}

// Every "COM" in any letter case taken out, as the dialog has always read the port's name.
std::string WithoutCom(std::string text) {
    for (std::size_t at = 0; at + 3 <= text.size();) {
        if (UpperAscii(std::string_view(text).substr(at, 3)) == "COM")
            text.erase(at, 3);
        else
            ++at;
    }
    return text;
}

// The toolkit's integer conversion as the dialog uses it: leading blanks skipped, an optional
// sign, then decimal digits to the end. Anything else, and a number out of range, fails.
int StrToInt(const std::string &s) {
    std::size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos) i = s.size();
    if (i + 1 < s.size() && s[i] == '+' && s[i + 1] >= '0' && s[i + 1] <= '9') ++i;
    int value = 0;
    const char *end = s.data() + s.size();
    const auto [stop, error] = std::from_chars(s.data() + i, end, value);
    if (i == s.size() || error != std::errc() || stop != end)
        throw ktr::Exception("'" + s + "' is not a valid integer value");
    return value;
}

} // namespace

ComPortPresenter::ComPortPresenter(ComPortView &view, MainState &main, comm::PortWatch watch,
                                   PortDetailsSource details)
    : view_(view), main_(main), watch_(std::move(watch)), details_(std::move(details)) {}

const std::vector<std::string> &ComPortPresenter::RateChoices() {
    static const std::vector<std::string> rates = [] {
        std::vector<std::string> r;
        for (const int rate : update::TransferRates880())
            r.push_back(RateChoice(rate));
        return r;
    }();
    return rates;
}

std::optional<std::string> ComPortPresenter::Start() {
    std::optional<std::string> failure;
    try {
        for (const int n : watch_.Start())
            InsertPort(n);
        Describe();
    } catch (const std::exception &e) {
        failure = ExceptionText(e.what());
    }
    view_.PortRowsChanged();
    if (!rows_.empty()) view_.ChoosePortRow(0);
    view_.ShowRateBox(main_.BaudSelectable || !main_.GuidedMode,
                      RateChoice(update::ProposedTransferRate880(main_.GuidedMode)));
    return failure;
}

void ComPortPresenter::PollPorts() {
    try {
        Look();
    } catch (const std::exception &) {
        // The next look tries again.
    }
}

std::optional<std::string> ComPortPresenter::OkClicked() {
    try {
        Button1Click();
    } catch (const std::exception &e) {
        return ExceptionText(e.what());
    }
    return std::nullopt;
}

void ComPortPresenter::Look() {
    const comm::PortWatch::Changes changes = watch_.Poll();
    if (!changes.empty()) {
        const int chosen = ChosenPort();
        for (const int n : changes.removed) {
            const int row = RowOf(n);
            rows_.erase(rows_.begin() + row);
            view_.RemovePortRow(row);
        }
        for (const int n : changes.added)
            InsertPort(n);
        // The choice stays while its port is there; otherwise (and when the list was empty)
        // the first port is chosen, as when the dialog opened.
        const int row = RowOf(chosen);
        view_.ChoosePortRow(row >= 0 ? row : rows_.empty() ? -1 : 0);
    }
    // Also without a change of ports: the system may learn an adapter's name a moment after
    // its device appeared.
    if (Describe() || !changes.empty()) view_.PortRowsChanged();
}

void ComPortPresenter::InsertPort(int portNo) {
    std::size_t row = 0;
    while (row < rows_.size() && rows_[row].portNo < portNo)
        ++row;
    PortRow port;
    port.portNo = portNo;
    port.name = "COM" + std::to_string(portNo);
    port.device = comm::PortDisplayName(portNo);
    port.toolTip = ToolTip(port.device, nullptr);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(row), port);
    view_.InsertPortRow(static_cast<int>(row), port);
}

int ComPortPresenter::RowOf(int portNo) const {
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (rows_[row].portNo == portNo) return static_cast<int>(row);
    return -1;
}

int ComPortPresenter::ChosenPort() const {
    const int row = view_.ChosenPortRow();
    return row < 0 || row >= static_cast<int>(rows_.size()) ? -1 : rows_[row].portNo;
}

bool ComPortPresenter::Describe() {
    const std::vector<PortDetails> known = details_ ? details_() : std::vector<PortDetails>();
    bool changed = false;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        PortRow &port = rows_[row];
        const PortDetails *details = nullptr;
        for (const PortDetails &d : known)
            if (d.device == port.device) details = &d;
        const std::string description = details ? details->description : std::string();
        const std::string tip = ToolTip(port.device, details);
        if (port.description == description && port.toolTip == tip) continue;
        changed = true;
        port.description = description;
        port.toolTip = tip;
        view_.DescribePortRow(static_cast<int>(row), port);
    }
    return changed;
}

void ComPortPresenter::Button1Click() {
    const int portNo = StrToInt(WithoutCom(view_.ChosenPortText()));
    const int bitRate = StrToInt(view_.ChosenRateText());
    main_.PortNo = portNo;
    main_.BitRate = bitRate;
}

} // namespace ktr::app
