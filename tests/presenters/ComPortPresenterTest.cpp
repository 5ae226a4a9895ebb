// The COM port dialog's rules over a fake view and a fake line: the list follows the ports that
// come and go and keeps the choice, descriptions, the rate box of both modes, and OK's parsing.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "app/ComPortPresenter.h"
#include "base/Exception.h"
#include "comm/port/FakeSerialPort.h"

namespace {

using namespace ktr::app;
using ktr::comm::FakeLine;
using ktr::comm::PortDeviceName;
using Strings = std::vector<std::string>;

class FakeComPortView final : public ComPortView {
public:
    std::vector<PortRow> rows;
    int chosen = -1;
    bool rateBoxShown = false;
    std::string rate;

    Strings Names() const {
        Strings names;
        for (const PortRow &row : rows)
            names.push_back(row.name);
        return names;
    }
    std::string ChosenName() const { return chosen < 0 ? "" : rows.at(chosen).name; }

    void InsertPortRow(int row, const PortRow &port) override {
        rows.insert(rows.begin() + row, port);
        if (chosen >= row) ++chosen;
    }
    void RemovePortRow(int row) override {
        rows.erase(rows.begin() + row);
        if (chosen == row)
            chosen = rows.empty() ? -1 : 0; // as a list box does
        else if (chosen > row)
            --chosen;
    }
    void DescribePortRow(int row, const PortRow &port) override { rows.at(row) = port; }
    void PortRowsChanged() override {}
    int ChosenPortRow() const override { return chosen; }
    void ChoosePortRow(int row) override { chosen = row; }
    void ShowRateBox(bool visible, const std::string &chosenRate) override {
        rateBoxShown = visible;
        rate = chosenRate;
    }
    std::string ChosenPortText() const override { return ChosenName(); }
    std::string ChosenRateText() const override { return rate; }
};

// Ports behind a fake line, and what the system tells of each without opening it.
struct Ports {
    std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
    std::map<int, std::string> present; // port -> presence key
    std::vector<PortDetails> details;

    Ports() { line->AddDevice("none"); } // every other name is absent
    void Plug(int n, const std::string &key) {
        present[n] = key;
        line->AddDevice(PortDeviceName(n));
    }
    void Unplug(int n) { present.erase(n); }
    ktr::comm::PortWatch Watch() {
        return ktr::comm::PortWatch(line->Factory(), [this](int n) -> std::optional<std::string> {
            const auto at = present.find(n);
            return at == present.end() ? std::nullopt : std::optional(at->second);
        });
    }
    PortDetailsSource Details() {
        return [this] { return details; };
    }
};

// Ports plugged in and pulled out while the dialog is open, one poll after each change: the list
// stays in order and the choice stays while its port is there.
TEST(ComPortPresenter, ListFollowsPortsThatComeAndGo) {
    Ports ports;
    FakeComPortView view;
    MainState state; // guided mode
    ComPortPresenter presenter(view, state, ports.Watch(), ports.Details());
    presenter.Start();
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.chosen, -1);

    struct Step {
        const char *what;
        std::function<void()> change;
        Strings listed;
        std::string chosen;
    };
    const Step steps[] = {
        {"nothing yet", [] {}, {}, ""},
        {"COM7 plugged into an empty list: chosen", [&] { ports.Plug(7, "a"); }, {"COM7"}, "COM7"},
        {"nothing changed", [] {}, {"COM7"}, "COM7"},
        {"COM3 comes before it: the choice stays",
         [&] { ports.Plug(3, "b"); },
         {"COM3", "COM7"},
         "COM7"},
        {"COM5 appears held by another program: not listed",
         [&] {
             ports.line->SetOpenError(PortDeviceName(5), ktr::comm::OpenError::Busy);
             ports.Plug(5, "c");
         },
         {"COM3", "COM7"},
         "COM7"},
        {"COM3 pulled out: the choice stays", [&] { ports.Unplug(3); }, {"COM7"}, "COM7"},
        {"COM9 plugged in", [&] { ports.Plug(9, "d"); }, {"COM7", "COM9"}, "COM7"},
        {"the chosen COM7 pulled out: the first port is chosen",
         [&] { ports.Unplug(7); },
         {"COM9"},
         "COM9"},
        {"COM7 back", [&] { ports.Plug(7, "e"); }, {"COM7", "COM9"}, "COM9"},
        {"the user chooses COM7", [&] { view.chosen = 0; }, {"COM7", "COM9"}, "COM7"},
        {"the chosen COM7 replaced by another device: the choice stays",
         [&] { ports.Plug(7, "f"); },
         {"COM7", "COM9"},
         "COM7"},
        {"all pulled out: nothing chosen",
         [&] {
             ports.Unplug(7);
             ports.Unplug(9);
         },
         {},
         ""},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        presenter.PollPorts();
        EXPECT_EQ(view.Names(), step.listed);
        EXPECT_EQ(view.ChosenName(), step.chosen);
    }
}

// Descriptions and tool tips come from what the system knows of each device, also when it
// learns it late.
TEST(ComPortPresenter, DescribesAdapters) {
    Ports ports;
    ports.Plug(4, "a");
    ports.Plug(6, "b");
    PortDetails ftdi;
    ftdi.device = ktr::comm::PortDisplayName(4);
    ftdi.description = "FT232R USB UART";
    ftdi.manufacturer = "FTDI";
    ftdi.vendorId = 0x0403;
    ftdi.productId = 0x6001;
    ports.details = {ftdi};
    FakeComPortView view;
    MainState state;
    ComPortPresenter presenter(view, state, ports.Watch(), ports.Details());
    presenter.Start();
    ASSERT_EQ(view.Names(), Strings({"COM4", "COM6"}));
    EXPECT_EQ(view.ChosenName(), "COM4");
    EXPECT_EQ(view.rows[0].device, ftdi.device);
    EXPECT_EQ(view.rows[0].description, "FT232R USB UART");
    EXPECT_EQ(view.rows[0].toolTip,
              ftdi.device + "\nFT232R USB UART\nFTDI\nUSB vendor id 0403, product id 6001");
    EXPECT_EQ(view.rows[1].description, "");
    EXPECT_EQ(view.rows[1].toolTip, ktr::comm::PortDisplayName(6));

    PortDetails late;
    late.device = ktr::comm::PortDisplayName(6);
    late.description = "CP2102 USB to UART Bridge Controller";
    ports.details.push_back(late);
    presenter.PollPorts();
    EXPECT_EQ(view.rows[1].description, late.description);
    EXPECT_EQ(view.rows[1].toolTip, late.device + "\n" + late.description);
}

// The rate box: offered in manual mode and for family 880, preselected by the mode; OK stores
// the chosen port and rate.
TEST(ComPortPresenter, RateBoxAndOk) {
    const struct {
        const char *name;
        bool guided, baudSelectable, shown;
        std::string preselected, pick; // pick empty: the user keeps the preselected rate
        int bitRate;
    } cases[] = {
        {"guided, family 880", true, true, true, " 57600", "", 57600},
        {"guided, family 880, 38400", true, true, true, " 57600", " 38400", 38400},
        {"guided, other family", true, false, false, " 57600", "", 57600},
        {"manual", false, false, true, "115200", "", 115200},
        {"manual, 57600", false, true, true, "115200", " 57600", 57600},
    };
    EXPECT_EQ(ComPortPresenter::RateChoices(), Strings({" 38400", " 57600", "115200"}));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Ports ports;
        ports.Plug(4, "a");
        ports.Plug(12, "b");
        FakeComPortView view;
        MainState state;
        state.GuidedMode = c.guided;
        state.BaudSelectable = c.baudSelectable;
        state.BitRate = 1;
        ComPortPresenter presenter(view, state, ports.Watch(), ports.Details());
        presenter.Start();
        EXPECT_EQ(view.rateBoxShown, c.shown);
        EXPECT_EQ(view.rate, c.preselected);
        if (!c.pick.empty()) view.rate = c.pick;
        view.chosen = 1;
        presenter.Button1Click();
        EXPECT_EQ(state.BitRate, c.bitRate);
        EXPECT_EQ(state.PortNo, 12);
    }
}

// OK reads the texts as the dialog always has: "COM" taken out in any letter case, then an
// integer with optional blanks and "+" before it. A text that is no number raises the exception
// the exception box shows, and changes nothing.
TEST(ComPortPresenter, OkParsesTheChosenTexts) {
    const struct {
        std::string port, rate;
        int portNo, bitRate; // 0, 0: no number
        const char *error;   // the exception's message
    } cases[] = {
        {"COM5", " 57600", 5, 57600, nullptr},
        {"com12", "115200", 12, 115200, nullptr},
        {"COM+3", "+38400", 3, 38400, nullptr},
        {"", " 57600", 0, 0, "'' is not a valid integer value"},
        {"COM", " 57600", 0, 0, "'' is not a valid integer value"},
        {"COM5x", " 57600", 0, 0, "'5x' is not a valid integer value"},
        {"COM5", "fast", 0, 0, "'fast' is not a valid integer value"},
        {"COM99999999999", " 57600", 0, 0, "'99999999999' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port + "|" + c.rate);
        Ports ports;
        FakeComPortView view;
        MainState state;
        state.PortNo = 7;
        state.BitRate = 115200;
        ComPortPresenter presenter(view, state, ports.Watch(), ports.Details());
        presenter.Start();
        view.rows.push_back({0, c.port, "", "", ""});
        view.chosen = 0;
        view.rate = c.rate;
        if (c.error) {
            try {
                presenter.Button1Click();
                ADD_FAILURE() << "no exception";
            } catch (const ktr::Exception &e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            EXPECT_EQ(state.PortNo, 7);
            EXPECT_EQ(state.BitRate, 115200);
        } else {
            presenter.Button1Click();
            EXPECT_EQ(state.PortNo, c.portNo);
            EXPECT_EQ(state.BitRate, c.bitRate);
        }
    }
}

// Nothing the dialog asks throws into a toolkit's event loop: a probe that fails opens the
// dialog with an empty list and the message for the exception box, a look that fails waits for
// the next, and OK hands back the box's text (the dialog closes with OK either way).
TEST(ComPortPresenter, FailuresComeBackAsBoxTexts) {
    EXPECT_EQ(ComPortPresenter::kPollIntervalMs, 1000);
    EXPECT_EQ(ComPortPresenter::kSettleMs, 100);
    bool failing = true;
    FakeComPortView view;
    MainState state;
    state.PortNo = 7;
    ComPortPresenter presenter(view, state,
                               ktr::comm::PortWatch(
                                   [&]() -> std::unique_ptr<ktr::comm::SerialPort> {
                                       throw std::runtime_error("The port folder cannot be read");
                                   },
                                   [&](int) -> std::optional<std::string> {
                                       if (failing)
                                           throw std::runtime_error(
                                               "The port folder cannot be read");
                                       return std::nullopt;
                                   }),
                               nullptr);
    EXPECT_EQ(presenter.Start(), std::optional<std::string>("The port folder cannot be read."));
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.rate, " 57600"); // the rate box is set up all the same
    presenter.PollPorts();
    failing = false;
    presenter.PollPorts();
    EXPECT_TRUE(view.rows.empty());

    EXPECT_EQ(presenter.OkClicked(),
              std::optional<std::string>("'' is not a valid integer value."));
    EXPECT_EQ(state.PortNo, 7);
    view.rows.push_back({3, "COM3", "", "", ""});
    view.chosen = 0;
    EXPECT_EQ(presenter.OkClicked(), std::nullopt);
    EXPECT_EQ(state.PortNo, 3);
    EXPECT_EQ(state.BitRate, 57600);
}

} // namespace
