#include "app/Comport.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

#include <charconv>

#include "app/ExceptionBox.h"
#include "app/MainState.h"
#include "app/WidgetStyle.h"
#include "base/Exception.h"
#include "comm/port/PortNames.h"

namespace ktr::app {
namespace {

const QString kGuidedRate = QStringLiteral(" 57600");
const QString kManualRate = QStringLiteral("115200");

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

// The port list's popup shows the device beside each COMn; the box itself keeps "COMn" alone.
QTreeView *TwoColumnPopup(QComboBox *combo) {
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

TComPortForm::TComPortForm(MainState &main, QWidget *centreOn, PortFactory makePort)
    : QDialog(centreOn), main_(main) {
    setObjectName(QStringLiteral("ComPortForm"));
    setWindowTitle(QStringLiteral("COM Port"));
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

    FormCreate(makePort);
}

void TComPortForm::FormCreate(const PortFactory &makePort) {
    auto *ports = new QStandardItemModel(0, 2, ComboBox1);
    for (const int n : comm::ProbePorts(makePort)) {
        auto *name = new QStandardItem(QStringLiteral("COM%1").arg(n));
        auto *device = new QStandardItem(QString::fromStdString(comm::PortDisplayName(n)));
        name->setEditable(false);
        device->setEditable(false);
        ports->appendRow({name, device});
    }
    ComboBox1->setModel(ports);
    auto *popup = TwoColumnPopup(ComboBox1);
    ComboBox1->setView(popup);
    // The popup is wider than the box where needed, so that a long device path is not cut off.
    const QAbstractItemView *view = popup;
    popup->setMinimumWidth(view->sizeHintForColumn(0) + view->sizeHintForColumn(1) +
                           2 * popup->frameWidth() +
                           popup->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);

    ComboBox2->setCurrentText(main_.GuidedMode ? kGuidedRate : kManualRate);
    GroupBox2->setVisible(main_.BaudSelectable || !main_.GuidedMode);
}

void TComPortForm::Button1Click() {
    QString port = ComboBox1->currentText();
    port.remove(QStringLiteral("COM"), Qt::CaseInsensitive);
    main_.PortNo = StrToInt(port);
    main_.BitRate = StrToInt(ComboBox2->currentText());
}

} // namespace ktr::app
