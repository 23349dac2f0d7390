#include "ZVDyeUI.h"

#include "ui_ZVDyeUI.h"

#include "ZVAtomicFile.h"
#include "ZVDyeTypeAddDlg.h"
#include "ZVGlobalClass.h"
#include "ZVImageDye.h"
#include "ZVMessageBox.h"

#include <QApplication>
#include <QColorDialog>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QSettings>

namespace
{
// The preset buttons' colours and the fluorophores they select.
struct Preset
{
    int r;
    int g;
    int b;
    const char* name;
};

constexpr Preset kRed{255, 0, 0, "7-ADD(7-amino-actinomycin D)"};
constexpr Preset kGreen{0, 255, 0, "Fluoro-Jade"};
constexpr Preset kBlue{0, 0, 255, "Calcofluor White"};
constexpr Preset kYellow{255, 255, 0, "POPO-3"};
constexpr Preset kRoyalblue{0, 255, 255, "Dibromobimane"};
constexpr Preset kMagenta{255, 0, 255, "FuraZin-1 Em375"};
constexpr Preset kWhite{255, 255, 255, "Brightfield"};

void choosePreset(ZVDyeUI* panel, const Preset& preset)
{
    panel->changeDyeColor(preset.r, preset.g, preset.b, QLatin1String(preset.name));
}

QString presetStyleSheet(const Preset& preset)
{
    return QString::asprintf("background-color: rgb(%d, %d, %d);border: 0px;", preset.r, preset.g, preset.b);
}

// Returns whether the custom dye-type file at @p path holds more than a rewrite from @p usable
// (its named entries with a colour) would keep: a count that is missing, unreadable or another
// than the entries used, groups without a name or colour, repeated names, or groups not read.
bool loadLosesEntries(const QString& path, const QMap<QString, QColor>& usable)
{
    if (!QFileInfo(path).isFile())
        return false;
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return true;
    const QStringList keys = settings.allKeys();
    if (keys.isEmpty())
        return false;
    bool ok = false;
    const int count = settings.value(QStringLiteral("Number")).toString().trimmed().toInt(&ok);
    return !ok || count != usable.size() || settings.childGroups().size() != usable.size();
}

// Reads the custom dye types of @p path into @p map, keeping only what the panel can use: a
// name-less entry could be neither chosen nor deleted, and a colour that did not convert would
// dye black.
void loadUsable(QMap<QString, QColor>& map, const QString& path)
{
    ZVImageDye::LoadCustomDyeType(map, path);
    for (auto it = map.begin(); it != map.end();) {
        if (it.key().isEmpty() || !it.value().isValid())
            it = map.erase(it);
        else
            ++it;
    }
}
} // namespace

QList<ZVDyeUI*> ZVDyeUI::dyeUIList;
QMap<QString, QColor> ZVDyeUI::customDyeTypeMap;
QString ZVDyeUI::customDyeTypeFilePath = ZVGlobalClass::GetConfigureTxtPath(QStringLiteral("CustomDyeType"));

ZVDyeUI::ZVDyeUI(QWidget* parent)
    : QFrame(parent)
    , m_pGridLayout(nullptr)
    , ui(new Ui_ZVDyeUI)
    , m_nRed(0)
    , m_nGreen(0)
    , m_nBlue(0)
{
    ui->setupUi(this);
    dyeUIList.append(this);
    m_pGridLayout = ui->gridLayout;

    ZVImageDye::InitFluoDyeType();
    loadCustomDyeTypes();

    initUI();
    bindConnections();
    updateComboBoxCustomDyeType();
    ui->checkBoxOptimize->hide();
}

ZVDyeUI::~ZVDyeUI()
{
    dyeUIList.removeAll(this);
    delete ui;
}

void ZVDyeUI::loadCustomDyeTypes()
{
    loadUsable(customDyeTypeMap, customDyeTypeFilePath);
    // The file is rewritten from the usable entries at once; what that would lose is kept beside it.
    if (loadLosesEntries(customDyeTypeFilePath, customDyeTypeMap)) {
        // The copy replaces an older backup only once it is whole.
        QString source = customDyeTypeFilePath;
        QString backup = customDyeTypeFilePath + QStringLiteral(".bak");
        if (!ZVGlobalClass::CopyFileTo(source, backup, true))
            qWarning("ZVDyeUI: the custom dye types could not be kept in %s", qPrintable(backup));
    }
}

void ZVDyeUI::initUI()
{
    ui->lineEditCurColor->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    ui->pushButtonRed->setStyleSheet(presetStyleSheet(kRed));
    ui->pushButtonGreen->setStyleSheet(presetStyleSheet(kGreen));
    ui->pushButtonBlue->setStyleSheet(presetStyleSheet(kBlue));
    ui->pushButtonYellow->setStyleSheet(presetStyleSheet(kYellow));
    ui->pushButtonRoyalblue->setStyleSheet(presetStyleSheet(kRoyalblue));
    ui->pushButtonMagenta->setStyleSheet(presetStyleSheet(kMagenta));
    ui->pushButtonWhite->setStyleSheet(presetStyleSheet(kWhite));

    // The swatches are squares of one size whatever a style sheet asks of a button or a line
    // edit (the application's may come later and reset their heights): each takes its size
    // again whenever it is polished.
    const int side = swatchSide();
    for (QWidget* w : swatches()) {
        w->setFixedSize(side, side);
        w->installEventFilter(this);
    }
    // "RGB" on a square of one swatch: a smaller font where the text would be cut off.
    QFont small = ui->pushButtonRGB->font();
    while (small.pointSizeF() > 5.0 && QFontMetrics(small).horizontalAdvance(ui->pushButtonRGB->text()) > side - 4)
        small.setPointSizeF(small.pointSizeF() - 0.5);
    ui->pushButtonRGB->setFont(small);

    ui->comboBoxDyeType->setMinimumWidth(ZVGlobalClass::GetDpiTransfer(100));
    for (auto it = ZVImageDye::g_mapFluo.constBegin(); it != ZVImageDye::g_mapFluo.constEnd(); ++it)
        ui->comboBoxDyeType->addItem(getColorIcon(QColor(it->nRed, it->nGreen, it->nBlue, 255)), it.key());
    ui->comboBoxDyeType->setCurrentIndex(78);
    ui->comboBoxDyeType->installEventFilter(this);
    ui->comboBoxCustomDyeType->installEventFilter(this);

    // The form places its controls in a box of fixed size, but the swatches and buttons grow
    // with the screen's DPI, and with the application's style sheet, which may come once the
    // panel exists: the box grows with them (never below its design size) whenever its rows
    // need more room, and the panel with the box, so that nothing is cut off and no row lies
    // over the next.
    QWidget* box = ui->gridLayoutWidget;
    ui->gridLayout->setSizeConstraint(QLayout::SetMinimumSize);
    box->installEventFilter(this);
    box->resize(box->size().expandedTo(box->sizeHint()));
    fitToBox();
}

int ZVDyeUI::swatchSide()
{
    return ZVGlobalClass::GetDpiTransfer(30);
}

QList<QWidget*> ZVDyeUI::swatches() const
{
    return {ui->lineEditCurColor, ui->pushButtonRed, ui->pushButtonGreen, ui->pushButtonBlue, ui->pushButtonYellow,
            ui->pushButtonRoyalblue, ui->pushButtonMagenta, ui->pushButtonWhite, ui->pushButtonRGB};
}

void ZVDyeUI::fitToBox()
{
    // The form's margin left and above the box, right and below it too.
    const QRect box = ui->gridLayoutWidget->geometry();
    setMinimumSize(minimumSize().expandedTo(QSize(box.right() + 1 + box.left(), box.bottom() + 1 + box.top())));
}

void ZVDyeUI::bindConnections()
{
    connect(ui->pushButtonRed, SIGNAL(clicked()), this, SLOT(slotPushButtonRedClicked()));
    connect(ui->pushButtonGreen, SIGNAL(clicked()), this, SLOT(slotPushButtonGreenClicked()));
    connect(ui->pushButtonBlue, SIGNAL(clicked()), this, SLOT(slotPushButtonBlueClicked()));
    connect(ui->pushButtonYellow, SIGNAL(clicked()), this, SLOT(slotPushButtonYellowClicked()));
    connect(ui->pushButtonRoyalblue, SIGNAL(clicked()), this, SLOT(slotPushButtonRoyalblueClicked()));
    connect(ui->pushButtonMagenta, SIGNAL(clicked()), this, SLOT(slotPushButtonMagentaClicked()));
    connect(ui->pushButtonWhite, SIGNAL(clicked()), this, SLOT(slotPushButtonWhiteClicked()));
    connect(ui->pushButtonRGB, SIGNAL(clicked()), this, SLOT(slotPushButtonRGBClicked()));
    connect(ui->comboBoxDyeType, SIGNAL(currentTextChanged(QString)), this, SLOT(slotComboBoxDyeTypeTextChanged(QString)));
    connect(ui->comboBoxCustomDyeType, SIGNAL(currentTextChanged(QString)), this,
            SLOT(slotComboBoxCustomDyeTypeTextChanged(QString)));
    connect(ui->checkBoxOptimize, SIGNAL(clicked(bool)), this, SLOT(slotCheckBoxOptimizeClicked(bool)));
    connect(ui->pushButtonApply, SIGNAL(clicked()), this, SLOT(slotPushButtonApplyClicked()));
    connect(ui->pushButtonCancel, SIGNAL(clicked()), this, SLOT(slotPushButtonCancelClicked()));
    connect(ui->pushButtonAddCustomDyeType, SIGNAL(clicked()), this, SLOT(slotAddDyeTypeToCustom()));
    connect(ui->pushButtonDeleteCustom, SIGNAL(clicked()), this, SLOT(slotDeleteDyeTypeToCustom()));
}

void ZVDyeUI::UpdateUI(int r, int g, int b, bool optimize)
{
    ui->checkBoxOptimize->setChecked(optimize);
    changeDyeColor(r, g, b, QString());
}

void ZVDyeUI::SetApplyText(const QString& text)
{
    ui->pushButtonApply->setText(text);
}

void ZVDyeUI::changeDyeColor(int r, int g, int b, QString name)
{
    if (r == m_nRed && g == m_nGreen && b == m_nBlue)
        return;
    m_nRed = r;
    m_nGreen = g;
    m_nBlue = b;
    ui->lineEditCurColor->setStyleSheet(QString::asprintf("background-color: rgb(%d, %d, %d);", r, g, b));
    ui->labelCurColor->setText(QString::asprintf("RGB(%03d, %03d, %03d)", r, g, b));
    // Selecting another fluorophore reports its table colour from inside this call.
    ui->comboBoxDyeType->setCurrentText(name);
    DyedTarget(r, g, b, ui->checkBoxOptimize->isChecked());
}

void ZVDyeUI::updateComboBoxCustomDyeType()
{
    if (saveCustomDyeTypes(this))
        fillCustomList();
    else
        fillAllCustomLists();
}

void ZVDyeUI::updateAllComboBoxCustomDyeType()
{
    updateAllCustomLists(dyeUIList.isEmpty() ? nullptr : dyeUIList.first());
}

void ZVDyeUI::updateAllCustomLists(QWidget* parent)
{
    // Saved once for all panels, so that a failure is told once.
    saveCustomDyeTypes(parent);
    fillAllCustomLists();
}

bool ZVDyeUI::saveCustomDyeTypes(QWidget* parent)
{
    QString reason;
    if (ZVImageDye::SaveCustomDyeType(customDyeTypeMap, customDyeTypeFilePath, &reason))
        return true;
    ZVMessageBox::about(parent, tr("Warning"), ZVAtomicFile::FailureText(tr("Save dye types failed."), customDyeTypeFilePath, reason));
    // The lists show what the file holds, so that no dye type seems kept that the next start
    // would not find.
    loadUsable(customDyeTypeMap, customDyeTypeFilePath);
    return false;
}

void ZVDyeUI::fillAllCustomLists()
{
    // A copy: a message shown meanwhile may have let panels be made or destroyed.
    const QList<ZVDyeUI*> panels = dyeUIList;
    for (ZVDyeUI* panel : panels) {
        if (dyeUIList.contains(panel))
            panel->fillCustomList();
    }
}

void ZVDyeUI::fillCustomList()
{
    ui->comboBoxCustomDyeType->clear();
    ui->comboBoxCustomDyeType->addItem(QString());
    for (auto it = customDyeTypeMap.constBegin(); it != customDyeTypeMap.constEnd(); ++it)
        ui->comboBoxCustomDyeType->addItem(getColorIcon(it.value()), it.key());
    ui->comboBoxCustomDyeType->setCurrentIndex(0);
}

QIcon ZVDyeUI::getColorIcon(const QColor& color)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(color);
    return QIcon(pixmap);
}

void ZVDyeUI::DyedTarget(int r, int g, int b, bool optimize)
{
    Q_UNUSED(r)
    Q_UNUSED(g)
    Q_UNUSED(b)
    Q_UNUSED(optimize)
}

void ZVDyeUI::DyeApply()
{
}

void ZVDyeUI::DyeCancel()
{
}

bool ZVDyeUI::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == ui->gridLayoutWidget) {
        fitToBox();
    } else if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && swatches().contains(widget))
            widget->setFixedSize(swatchSide(), swatchSide());
    }
    if (event->type() == QEvent::Wheel && (watched == ui->comboBoxDyeType || watched == ui->comboBoxCustomDyeType)) {
        qDebug("bool ZVDyeUI::eventFilter(QObject *watched, QEvent *event)");
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void ZVDyeUI::slotPushButtonRedClicked()
{
    choosePreset(this, kRed);
}

void ZVDyeUI::slotPushButtonGreenClicked()
{
    choosePreset(this, kGreen);
}

void ZVDyeUI::slotPushButtonBlueClicked()
{
    choosePreset(this, kBlue);
}

void ZVDyeUI::slotPushButtonYellowClicked()
{
    choosePreset(this, kYellow);
}

void ZVDyeUI::slotPushButtonRoyalblueClicked()
{
    choosePreset(this, kRoyalblue);
}

void ZVDyeUI::slotPushButtonMagentaClicked()
{
    choosePreset(this, kMagenta);
}

void ZVDyeUI::slotPushButtonWhiteClicked()
{
    choosePreset(this, kWhite);
}

void ZVDyeUI::slotPushButtonRGBClicked()
{
    // The field's palette follows its style sheet once it is polished.
    ui->lineEditCurColor->ensurePolished();
    const QColor start = ui->lineEditCurColor->palette().brush(QPalette::Window).color();
    QPointer<ZVDyeUI> self(this);
    // On the heap and guarded: a dialog on the stack would be deleted a second time when the
    // panel, its parent, is destroyed while it runs.
    QPointer<QColorDialog> dialog = new QColorDialog(start, this);
    dialog->setObjectName(QStringLiteral("ZVDyeColorDialog"));
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    const int result = dialog->exec();
    const QColor chosen = dialog && result == QDialog::Accepted ? dialog->selectedColor() : QColor();
    delete dialog.data();
    if (!self || !chosen.isValid() || chosen.rgba() == start.rgba())
        return;
    changeDyeColor(chosen.red(), chosen.green(), chosen.blue(), QString());
}

void ZVDyeUI::slotComboBoxDyeTypeTextChanged(const QString& text)
{
    const auto it = ZVImageDye::g_mapFluo.constFind(text);
    if (it != ZVImageDye::g_mapFluo.constEnd())
        changeDyeColor(it->nRed, it->nGreen, it->nBlue, text);
}

void ZVDyeUI::slotComboBoxCustomDyeTypeTextChanged(const QString& text)
{
    if (text.isEmpty())
        return;
    const auto it = customDyeTypeMap.constFind(text);
    if (it != customDyeTypeMap.constEnd())
        changeDyeColor(it->red(), it->green(), it->blue(), QString());
}

void ZVDyeUI::slotCheckBoxOptimizeClicked(bool checked)
{
    DyedTarget(m_nRed, m_nGreen, m_nBlue, checked);
}

void ZVDyeUI::slotPushButtonApplyClicked()
{
    DyeApply();
}

void ZVDyeUI::slotPushButtonCancelClicked()
{
    // All three channels: a blue kept from the cancelled colour would swallow the next press of Blue.
    m_nRed = 0;
    m_nGreen = 0;
    m_nBlue = 0;
    DyeCancel();
}

void ZVDyeUI::slotAddDyeTypeToCustom()
{
    QWidget* parent = nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == QLatin1String("MainWindow"))
            parent = w;
    }
    QPointer<ZVDyeUI> self(this);
    // The dialog is the main window's child: destroying the window while it runs deletes it too.
    QPointer<ZVDyeTypeAddDlg> dialog = new ZVDyeTypeAddDlg(customDyeTypeMap, tr("Add New Dye Type"), parent);
    const int result = dialog->exec();
    const QString name = dialog ? dialog->GetCustomDyeTypeName() : QString();
    const bool added = dialog && result == 1;
    delete dialog.data();
    if (!added || !self)
        return;
    customDyeTypeMap[name] = QColor(m_nRed, m_nGreen, m_nBlue, 255);
    updateAllCustomLists(this);
    // A name that could not be saved is not listed: the list stays on its empty item.
    if (self && customDyeTypeMap.contains(name))
        ui->comboBoxCustomDyeType->setCurrentText(name);
}

void ZVDyeUI::slotDeleteDyeTypeToCustom()
{
    const QString name = ui->comboBoxCustomDyeType->currentText();
    if (!name.isEmpty())
        customDyeTypeMap.remove(name);
    updateAllCustomLists(this);
}

#include "moc_ZVDyeUI.cpp"
