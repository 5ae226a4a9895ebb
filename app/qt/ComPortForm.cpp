/*
 * Shows the serial ports that a ComPortPresenter reports, in a three-column item model behind
 * ComboBox1. It also offers a transfer rate in ComboBox2, which the presenter shows or hides. The
 * presenter drives the list through the ComPortView calls (insert, remove and describe a row, then
 * PortRowsChanged); the form mirrors those rows and reports the current choices back. A repeating
 * timer and, where a watched folder exists, a folder watcher feeding a single-shot settle timer
 * both end in PollPorts, so a burst of folder changes brings one look once the changes stop.
 */
#include "app/qt/ComPortForm.h"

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

#include "app/ComPortLayout.h"
#include "app/Texts.h"
#include "app/qt/Dialogs.h"
#include "app/qt/Placement.h"
#include "app/qt/QtText.h"
#include "app/qt/WidgetStyle.h"
#include "comm/port/PortNames.h"

namespace ktr::app {
namespace {

using namespace com_port_layout;

// The order matches the three texts InsertPortRow pushes (name, device, description); kColumnCount
// sizes the model and every column loop.
enum Column { kNameColumn, kDeviceColumn, kDescriptionColumn, kColumnCount };

// Where new serial devices show up: the folder of COM links in use and, on systems that have
// it, the device folder. The timer covers anything these miss.
QStringList WatchedFolders() {
    // An empty mapping path, or a path that is not an existing directory, is left out. With
    // neither folder present the list is empty and the constructor makes no watcher.
    QStringList folders;
    const QString mapping = QFile::decodeName(comm::PortMappingDirectory().c_str());
    for (const QString &folder : {mapping, QStringLiteral("/dev")})
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) folders << folder;
    return folders;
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
    // ResizeToContents makes sizeHintForColumn follow the longest text in each column, which
    // PortRowsChanged adds up; without a stretched last section the description column is not
    // widened to fill.
    view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->header()->setStretchLastSection(false);
    return view;
}

} // namespace

std::vector<PortDetails> SystemPortDetails() {
    std::vector<PortDetails> all;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PortDetails details;
        // Resolving symbolic links reports a link's target as the device. canonicalFilePath is
        // empty for a path that does not exist, and then the reported location is kept.
        const QString canonical = QFileInfo(info.systemLocation()).canonicalFilePath();
        details.device = (canonical.isEmpty() ? info.systemLocation() : canonical).toStdString();
        details.description = info.description().toStdString();
        details.manufacturer = info.manufacturer().toStdString();
        // Vendor and product identifiers are set only when Qt knows them; otherwise the
        // PortDetails defaults stay.
        if (info.hasVendorIdentifier()) details.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) details.productId = info.productIdentifier();
        all.push_back(details);
    }
    return all;
}

// presenter_ is built before any widget exists; the view calls that Start() brings are made only
// further down, once ports_ and both boxes are in place.
TComPortForm::TComPortForm(MainState &main, QWidget *centreOn, PortFactory makePort,
                           PortDetailsSource details)
    : QDialog(centreOn),
      presenter_(*this, main, comm::PortWatch(std::move(makePort)), std::move(details)) {
    setObjectName(QStringLiteral("ComPortForm"));
    setWindowTitle(FromStd(text::kComPortCaption));
    CentreOnParentWhenShown(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFontOf(kFont));
    SetFixedClientSize(this, kClientWidth, kClientHeight);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(QRectOf(kPanel1));

    GroupBox1 = new QGroupBox(FromStd(text::kSelectPort), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(QRectOf(kGroupBox1));
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(QRectOf(kComboBox));

    GroupBox2 = new QGroupBox(FromStd(text::kSelectRate), Panel1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(QRectOf(kGroupBox2));
    ComboBox2 = new QComboBox(GroupBox2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(QRectOf(kComboBox));
    // ComboBox2 is not editable, so the setCurrentText in ShowRateBox can only select one of these
    // entries.
    for (const std::string &rate : ComPortPresenter::RateChoices())
        ComboBox2->addItem(FromStd(rate));
    // Named by their frames' captions, not by the entry they show.
    ComboBox1->setAccessibleName(GroupBox1->title());
    ComboBox2->setAccessibleName(GroupBox2->title());

    Button1 = new QPushButton(FromStd(text::kOk), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(QRectOf(kButton1));
    Button1->setDefault(true);
    // A failure returned by OkClicked is shown in a box, but the dialog is accepted either way.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (const auto failure = presenter_.OkClicked())
            ShowBox(this, BoxType::Exception, BoxButtons::Ok, FromStd(*failure));
        done(QDialog::Accepted);
    });

    Button2 = new QPushButton(FromStd(text::kCancel), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(QRectOf(kButton2));
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // The model is owned by the combo box; it starts with no rows, and every row comes from the
    // presenter.
    ports_ = new QStandardItemModel(0, kColumnCount, ComboBox1);
    ComboBox1->setModel(ports_);
    ComboBox1->setView(PortPopup(ComboBox1));
    // The dialog is not shown yet, so a start failure is shown over centreOn, which may be
    // nullptr.
    if (const auto failure = presenter_.Start())
        ShowBox(centreOn, BoxType::Exception, BoxButtons::Ok, FromStd(*failure));
    // The tool tip is set once for the row Start chose; the signal is connected only after this,
    // so later changes of choice refresh it.
    ShowChosenDetails();
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TComPortForm::ShowChosenDetails);

    // The list follows the cable: a steady look once a second, and a quicker one when a
    // watched folder changes.
    pollTimer_ = new QTimer(this);
    pollTimer_->setObjectName(QStringLiteral("PortPollTimer"));
    pollTimer_->setInterval(ComPortPresenter::kPollIntervalMs);
    connect(pollTimer_, &QTimer::timeout, this, &TComPortForm::PollPorts);
    pollTimer_->start();
    // Restarting a running single-shot timer starts its interval again, so each new folder change
    // pushes the look back until changes stop for kSettleMs.
    auto *settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(ComPortPresenter::kSettleMs);
    connect(settle, &QTimer::timeout, this, &TComPortForm::PollPorts);
    const QStringList folders = WatchedFolders();
    if (!folders.isEmpty()) {
        auto *watcher = new QFileSystemWatcher(folders, this);
        // qOverload picks the no-argument start, since QTimer::start is overloaded and
        // directoryChanged's path argument is dropped.
        connect(watcher, &QFileSystemWatcher::directoryChanged, settle,
                qOverload<>(&QTimer::start));
    }
}

void TComPortForm::PollPorts() {
    presenter_.PollPorts();
}

void TComPortForm::InsertPortRow(int row, const PortRow &port) {
    QList<QStandardItem *> items;
    // Each of the three items gets the same tool tip, so hovering over any column of the popup
    // shows it; no item can be edited.
    for (const std::string *text : {&port.name, &port.device, &port.description}) {
        auto *item = new QStandardItem(FromStd(*text));
        item->setEditable(false);
        item->setToolTip(FromStd(port.toolTip));
        items << item;
    }
    // The row is inserted at the presenter's index, so the model's row numbers stay equal to the
    // presenter's.
    ports_->insertRow(row, items);
}

void TComPortForm::RemovePortRow(int row) {
    ports_->removeRow(row);
}

void TComPortForm::DescribePortRow(int row, const PortRow &port) {
    // The row and all its columns must already exist; only the description text and the tool tips
    // are replaced.
    ports_->item(row, kDescriptionColumn)->setText(FromStd(port.description));
    for (int column = 0; column < kColumnCount; ++column)
        ports_->item(row, column)->setToolTip(FromStd(port.toolTip));
    // The described row may be the chosen one, whose tool tip the closed box also shows.
    ShowChosenDetails();
}

// The popup is wider than the box where needed, so that a long device path or description is
// not cut off; the box itself keeps "COMn" alone.
void TComPortForm::PortRowsChanged() {
    // The width is the frame on both sides, plus room for a scroll bar, plus each column's widest
    // text. For example, a frame of 1, a bar of 16 and columns of 40, 90 and 200 give 2 + 16 + 330
    // = 348.
    auto *popup = static_cast<QTreeView *>(ComboBox1->view());
    // In QTreeView sizeHintForColumn is protected; through the QAbstractItemView base it is
    // public.
    const QAbstractItemView *view = popup;
    int width = 2 * popup->frameWidth() + popup->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int column = 0; column < kColumnCount; ++column)
        width += view->sizeHintForColumn(column);
    // Only the popup's minimum width grows; the closed box keeps its geometry from kComboBox.
    popup->setMinimumWidth(width);
}

int TComPortForm::ChosenPortRow() const {
    // With no rows this is -1.
    return ComboBox1->currentIndex();
}

void TComPortForm::ChoosePortRow(int row) {
    ComboBox1->setCurrentIndex(row);
}

void TComPortForm::ShowRateBox(bool visible, const std::string &chosen) {
    // The rate is selected even when the box is hidden, so ChosenRateText still reads it.
    ComboBox2->setCurrentText(FromStd(chosen));
    GroupBox2->setVisible(visible);
}

std::string TComPortForm::ChosenPortText() const {
    // The closed combo box shows model column 0, so this is the port name alone.
    return ComboBox1->currentText().toStdString();
}

std::string TComPortForm::ChosenRateText() const {
    return ComboBox2->currentText().toStdString();
}

// The closed box's tool tip is the chosen port's.
void TComPortForm::ShowChosenDetails() {
    const int row = ComboBox1->currentIndex();
    // With no row chosen (-1) the tool tip is cleared.
    ComboBox1->setToolTip(row < 0 ? QString() : ports_->item(row, kNameColumn)->toolTip());
}

} // namespace ktr::app
