/*
 * Maps a scanner model name to its update route through a fixed table, and holds the instruction,
 * warning and checksum texts the dialog shows. ModelNameFromPath takes the name from a firmware
 * file name. RouteModel upper-cases it and returns the first row that holds it exactly, else the
 * default route. InstructionText then turns the route's letter into its text.
 */
#include "update/Routing.h"

#include <array>
#include <initializer_list>

#include "base/Text.h"

namespace ktr::update {
namespace {

struct RouteRow {
    // Compared against the upper-cased input, so a lower-case entry here could never match.
    std::initializer_list<std::string_view> names; // upper case
    Route route;
};

// Searched top to bottom by exact equality; names no row holds take kDefaultRoute.
const std::array<RouteRow, 6> kRoutingTable = {{
    {{"MX410K", "MX910K", "PMX410K", "PMX910K"}, {Family::F410, 'C', false}},
    {{"LTX-508"}, {Family::F508, 'B', false}},
    {{"TX-508"}, {Family::F508, 'E', false}},
    {{"MR-317V"}, {Family::F508, 'B', false}},
    {{"MX-QK52"}, {Family::F640, 'D', false}},
    {{"KLR880V", "KTN42", "PKLR880V"}, {Family::F880, 'A', true}},
}};
// Unknown names take this route, including the empty name that a path without '_' gives.
constexpr Route kDefaultRoute{Family::F880, 'B', true};

const std::string kConnectSerial =
    "1. Connect the Scanner to your PC using the serial (RS232C) interface cable included with "
    "your\n   scanner or the KC-91 cable available separately.\n";
const std::string kRemoveBatteries =
    "   IMPORTANT! REMOVE THE BATTERIES FROM YOUR SCANNER BEFORE PROCEEDING.\n";
const std::string kBlankWithBacklight =
    "   The scanner's display remains blank and the backlight turns on.";

// Indexed by letter minus 'A', so the entries must stay in the order A to E.
const std::array<std::string, 5> kInstructionTexts = {
    // A
    kConnectSerial + "2. Turn off the scanner. Then, turn on power while holding 'L/O' and '6' at "
                     "the same time.",
    // B
    kConnectSerial + kRemoveBatteries +
        "2. Insert the AC adaptor plug, while holding 'L/O' and '6'.\n" + kBlankWithBacklight,
    // C
    "1. Connect your Scanner to your PC using the standard PC interface cable.\n"
    "   Important! Keep your Scanner connected to external power until you complete this "
    "procedure.\n"
    "2. Turn off the scanner. Then, turn on power while holding 'L/O' 'SCAN' and '6' (3 keys) at\n"
    "   the same time.\n"
    "   The scanner's display remains blank (this is normal).\n"
    "3. When you are ready, click OK to begin.",
    // D
    "1. Connect the Remote Head to your PC using the serial (RS232C) interface cable included "
    "with\n   your scanner or the KC-91 cable available separately.\n"
    "2. Turn off the Remote Head. Then, turn on power while holding 'L/O' and '6' at the same "
    "time.\n   The Remote Head's display remains blank and the backlight turns on.",
    // E
    kConnectSerial + kRemoveBatteries +
        "2. Insert the AC adaptor plug, while holding 'L/O' 'SCAN' and '6'.\n" +
        kBlankWithBacklight,
};

const std::string kWarningText =
    "\n\nWARNING!!\n* Do not unplug the AC adaptor while updating the firmware.\n"
    "* Update Complete! is shown when update finishes normally.\n"
    "* Update is not completed if an error message appears or \"Cancel\" is pressed on the PC\n"
    "  during the update process.\n"
    "  Unplug the AC adaptor and start from step 1 to try again.";

const std::string kChecksumFailedText =
    "Checksum Failed.\nPlease try updating the firmware again at a lower baudrate.";

} // namespace

const char *FamilyName(Family family) {
    switch (family) {
    case Family::F410:
        return "410";
    case Family::F508:
        return "508";
    case Family::F640:
        return "640";
    case Family::F880:
        return "880";
    }
    // Reached only for a value outside the four enumerators, which gets the same name as F880.
    return "880";
}

Route RouteModel(std::string_view modelName) {
    const std::string upper = UpperAscii(modelName);
    for (const auto &row : kRoutingTable)
        for (std::string_view name : row.names)
            if (name == upper) return row.route;
    return kDefaultRoute;
}

std::string_view FileNamePart(std::string_view path) {
    // For "C:\fw\MX410K_v2.mot" the last backslash is the cut, giving "MX410K_v2.mot"; a path with
    // no delimiter is returned whole.
    const auto cut = path.find_last_of(kPathDelimiters);
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view FolderPart(std::string_view path) {
    const auto cut = path.find_last_of(kPathDelimiters);
    // The delimiter stays with the folder: "C:\fw\a.mot" gives "C:\fw\", so the folder part
    // followed by the file-name part rebuilds the path.
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

std::string ModelNameFromPath(std::string_view path) {
    const std::string_view name = FileNamePart(path);
    const auto underscore = name.find('_');
    // "KTN42_1.2.hex" gives "KTN42". A name that begins with '_' finds it at 0, and the
    // zero-length substr below returns empty.
    if (underscore == std::string_view::npos) return {};
    return std::string(name.substr(0, underscore));
}

const std::string &InstructionText(char letter) {
    const int index = letter - 'A';
    // A letter outside 'A'..'E' falls back to text B, the default route's text. For example, 'C'
    // gives index 2, while 'Z' gives 25, which is out of range, so index 1 is used.
    return kInstructionTexts[index >= 0 && index < 5 ? static_cast<std::size_t>(index) : 1];
}

const std::string &WarningText() {
    return kWarningText;
}
const std::string &ChecksumFailedText() {
    return kChecksumFailedText;
}

} // namespace ktr::update
