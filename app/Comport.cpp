#include "app/Comport.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <charconv>

#include "app/ExceptionBox.h"
#include "app/MainState.h"
#include "app/Placement.h"
#include "app/WidgetStyle.h"
#include "base/Exception.h"
#include "comm/port/PortNames.h"

namespace ktr::app {
namespace {

const QString kGuidedRate = QStringLiteral(" 57600");
const QString kManualRate = QStringLiteral("115200");

// How often the port list looks for adapters that came or went, and how long it lets a burst
// of changes in a watched folder settle (a plugged adapter brings several device nodes).
constexpr int kPollIntervalMs = 1000;
constexpr int kSettleMs = 100;

enum Column { kNameColumn, kDeviceColumn, kDescriptionColumn, kColumnCount };
constexpr int kPortNoRole = Qt::UserRole;

QString ToolTip(const QString &device, const PortDetails *details) {
    QStringList lines{device};
    if (details) {
        if (!details->description.isEmpty()) lines << details->description;
        if (!details->manufacturer.isEmpty()) lines << details->manufacturer;
        if (details->vendorId && details->productId)
            lines << QStringLiteral("USB vendor id %1, product id %2")
                         .arg(*details->vendorId, 4, 16, QLatin1Char('0'))
                         .arg(*details->productId, 4, 16, QLatin1Char('0'));
    }
    return lines.join(u'\n');
}

// Where new serial devices show up: the folder of COM links in use and, on systems that have
// it, the device folder. The timer covers anything these miss.
QStringList WatchedFolders() {
    QStringList folders;
    const QString mapping = QFile::decodeName(comm::PortMappingDirectory().c_str());
    for (const QString &folder : {mapping, QStringLiteral("/dev")})
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) folders << folder;
    return folders;
}

// The toolkit's integer conversion as the dialog uses it: leading blanks skipped, an optional
// sign, then decimal digits to the end. Anything else, and a number out of range, fails.
int StrToInt(const QString &text) {
    const std::string s = text.toStdString();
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

// The port list's popup shows the device and the description beside each COMn.
QTreeView *PortPopup(QComboBox *combo) {
    auto *view = new QTreeView(combo);
    view->setObjectName(QStringLiteral("ComboBox1Popup"));
    view->setHeaderHidden(true);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->header()->setStretchLastSection(false);
    return view;
}

} // namespace

QList<PortDetails> SystemPortDetails() {
    QList<PortDetails> all;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PortDetails details;
        const QString canonical = QFileInfo(info.systemLocation()).canonicalFilePath();
        details.device = canonical.isEmpty() ? info.systemLocation() : canonical;
        details.description = info.description();
        details.manufacturer = info.manufacturer();
        if (info.hasVendorIdentifier()) details.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) details.productId = info.productIdentifier();
        all << details;
    }
    return all;
}

TComPortForm::TComPortForm(MainState &main, QWidget *centreOn, PortFactory makePort,
                           PortDetailsSource details)
    : QDialog(centreOn), main_(main), watch_(std::move(makePort)), details_(std::move(details)) {
    setObjectName(QStringLiteral("ComPortForm"));
    setWindowTitle(QStringLiteral("COM Port"));
    CentreOnParentWhenShown(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(ArialPx(12));
    SetFixedClientSize(this, {245, 178});

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(0, 0, 245, 145);

    GroupBox1 = new QGroupBox(QStringLiteral("Select COM port"), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(30, 12, 185, 57);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(20, 24, 145, 22);

    GroupBox2 = new QGroupBox(QStringLiteral("Select Baudrate"), Panel1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(30, 76, 185, 57);
    ComboBox2 = new QComboBox(GroupBox2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(20, 24, 145, 22);
    ComboBox2->addItems({QStringLiteral(" 38400"), kGuidedRate, kManualRate});
    // Named by their frames' captions, not by the entry they show.
    ComboBox1->setAccessibleName(GroupBox1->title());
    ComboBox2->setAccessibleName(GroupBox2->title());

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(86, 152, 75, 25);
    Button1->setDefault(true);
    // The result is OK before the handler runs: a failed conversion still closes with OK.
    connect(Button1, &QPushButton::clicked, this, [this] {
        setResult(QDialog::Accepted);
        Guarded(this, [this] { Button1Click(); });
        done(QDialog::Accepted);
    });

    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(168, 152, 75, 25);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();

    // The list follows the cable: a steady look once a second, and a quicker one when a
    // watched folder changes.
    pollTimer_ = new QTimer(this);
    pollTimer_->setObjectName(QStringLiteral("PortPollTimer"));
    pollTimer_->setInterval(kPollIntervalMs);
    connect(pollTimer_, &QTimer::timeout, this, &TComPortForm::PollPorts);
    pollTimer_->start();
    auto *settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(kSettleMs);
    connect(settle, &QTimer::timeout, this, &TComPortForm::PollPorts);
    const QStringList folders = WatchedFolders();
    if (!folders.isEmpty()) {
        auto *watcher = new QFileSystemWatcher(folders, this);
        connect(watcher, &QFileSystemWatcher::directoryChanged, settle,
                qOverload<>(&QTimer::start));
    }
}

void TComPortForm::FormCreate() {
    ports_ = new QStandardItemModel(0, kColumnCount, ComboBox1);
    for (const int n : watch_.Start())
        InsertPort(n);
    ComboBox1->setModel(ports_);
    ComboBox1->setView(PortPopup(ComboBox1));
    Describe();
    FitPopup();
    if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
    ShowChosenDetails();
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TComPortForm::ShowChosenDetails);

    ComboBox2->setCurrentText(main_.GuidedMode ? kGuidedRate : kManualRate);
    GroupBox2->setVisible(main_.BaudSelectable || !main_.GuidedMode);
}

void TComPortForm::PollPorts() {
    const comm::PortWatch::Changes changes = watch_.Poll();
    if (!changes.empty()) {
        const int chosen = ChosenPort();
        for (const int n : changes.removed)
            ports_->removeRow(RowOf(n));
        for (const int n : changes.added)
            InsertPort(n);
        // The choice stays while its port is there; otherwise (and when the list was empty)
        // the first port is chosen, as when the dialog opened.
        const int row = RowOf(chosen);
        ComboBox1->setCurrentIndex(row >= 0 ? row : ComboBox1->count() > 0 ? 0 : -1);
    }
    // Also without a change of ports: the system may learn an adapter's name a moment after
    // its device appeared.
    Describe();
    if (!changes.empty()) FitPopup();
}

void TComPortForm::InsertPort(int portNo) {
    int row = 0;
    while (row < ports_->rowCount() &&
           ports_->item(row, kNameColumn)->data(kPortNoRole).toInt() < portNo)
        ++row;
    auto *name = new QStandardItem(QStringLiteral("COM%1").arg(portNo));
    name->setData(portNo, kPortNoRole);
    auto *device = new QStandardItem(QString::fromStdString(comm::PortDisplayName(portNo)));
    auto *description = new QStandardItem;
    for (QStandardItem *item : {name, device, description})
        item->setEditable(false);
    ports_->insertRow(row, {name, device, description});
}

int TComPortForm::RowOf(int portNo) const {
    for (int row = 0; row < ports_->rowCount(); ++row)
        if (ports_->item(row, kNameColumn)->data(kPortNoRole).toInt() == portNo) return row;
    return -1;
}

int TComPortForm::ChosenPort() const {
    const int row = ComboBox1->currentIndex();
    return row < 0 ? -1 : ports_->item(row, kNameColumn)->data(kPortNoRole).toInt();
}

void TComPortForm::Describe() {
    const QList<PortDetails> known = details_ ? details_() : QList<PortDetails>();
    bool changed = false;
    for (int row = 0; row < ports_->rowCount(); ++row) {
        const QString device = ports_->item(row, kDeviceColumn)->text();
        const PortDetails *details = nullptr;
        for (const PortDetails &d : known)
            if (d.device == device) details = &d;
        const QString description = details ? details->description : QString();
        const QString tip = ToolTip(device, details);
        QStandardItem *descriptionItem = ports_->item(row, kDescriptionColumn);
        if (descriptionItem->text() == description && descriptionItem->toolTip() == tip) continue;
        changed = true;
        descriptionItem->setText(description);
        for (int column = 0; column < kColumnCount; ++column)
            ports_->item(row, column)->setToolTip(tip);
    }
    if (changed) {
        FitPopup();
        ShowChosenDetails();
    }
}

// The popup is wider than the box where needed, so that a long device path or description is
// not cut off; the box itself keeps "COMn" alone.
void TComPortForm::FitPopup() {
    auto *popup = static_cast<QTreeView *>(ComboBox1->view());
    const QAbstractItemView *view = popup;
    int width = 2 * popup->frameWidth() + popup->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int column = 0; column < kColumnCount; ++column)
        width += view->sizeHintForColumn(column);
    popup->setMinimumWidth(width);
}

void TComPortForm::ShowChosenDetails() {
    const int row = ComboBox1->currentIndex();
    ComboBox1->setToolTip(row < 0 ? QString() : ports_->item(row, kNameColumn)->toolTip());
}

void TComPortForm::Button1Click() {
    QString port = ComboBox1->currentText();
    port.remove(QStringLiteral("COM"), Qt::CaseInsensitive);
    main_.PortNo = StrToInt(port);
    main_.BitRate = StrToInt(ComboBox2->currentText());
}

} // namespace ktr::app
