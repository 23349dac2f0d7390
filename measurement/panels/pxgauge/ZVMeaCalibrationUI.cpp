#include "ZVMeaCalibrationUI.h"

#include "ui_ZVMeaCalibrationUI.h"

#include "ZVMeaGraphItem.h"
#include "ZVMeaPluginsMgr.h"
#include "ZVMessageBox.h"
#include "ZVPanelCommon.h"

#include <QGraphicsItem>
#include <QPointer>

#include <cmath>

// A contentless child of the calibration line. Qt destroys it with the line, whoever destroys
// the line (Clear All, a deleted layer, a closed view), so the panel never keeps a freed address
// that a new item could take.
class ZVMeaCalibrationUI::LineWatch : public QGraphicsItem
{
public:
    LineWatch(ZVMeaGraphItem* line, ZVMeaCalibrationUI* panel)
        : QGraphicsItem(line)
        , m_pPanel(panel)
    {
        setFlag(QGraphicsItem::ItemHasNoContents);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    ~LineWatch() override
    {
        if (m_pPanel && m_pPanel->m_pLineWatch == this) {
            m_pPanel->m_pLineWatch = nullptr;
            m_pPanel->m_pCalibrationLine = nullptr;
        }
    }

    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    ZVMeaCalibrationUI* m_pPanel; // null once the panel let go of the line
};

namespace
{
// Returns "<width>x<height>" of @p rect, each truncated toward zero.
QString imageSizeText(const QRectF& rect)
{
    return QString::number(std::trunc(rect.width()), 'f', 0) + QLatin1Char('x')
        + QString::number(std::trunc(rect.height()), 'f', 0);
}
} // namespace

ZVMeaCalibrationUI::ZVMeaCalibrationUI(QWidget* parent)
    : ZVMeaPane(parent)
    , ui(new Ui_ZVMeaCalibrationUI)
{
    ui->setupUi(this);
    m_iControlUIType = 7;
    SetFrameLayout(ui->gridLayout, QString(QLatin1String("")));
    initUI();
    ui->pushButtonRedo->hide();
    ui->comboBoxUnit->installEventFilter(this);
}

ZVMeaCalibrationUI::~ZVMeaCalibrationUI()
{
    forgetLine();
    delete ui;
}

void ZVMeaCalibrationUI::initUI()
{
    m_pValidator = ZVPanelCommon::SetUpCalibrationFields(this, ui->comboBoxUnit, ui->lineEditName, ui->lineEditLength,
                                                         ui->lineEditPixels);
}

QString ZVMeaCalibrationUI::proposedName() const
{
    return tr("Calibration") + QString::number(ZVMeaPluginsMgr::calibrationMgr.m_lstCalibration.size());
}

void ZVMeaCalibrationUI::UpdateControlUI()
{
    ui->lineEditName->setText(proposedName());
}

void ZVMeaCalibrationUI::UpdateObserver(int code, void* data)
{
    switch (code) {
    case ZVMEA_NOTIFY_CALIBRATION_LINE_DELETE:
        deleteLine();
        break;
    case ZVMEA_NOTIFY_CALIBRATION_LINE:
        // A line remembered before stays on the image; only the new one is remembered.
        if (data)
            rememberLine(static_cast<ZVMeaGraphItem*>(data));
        break;
    case ZVMEA_NOTIFY_CALIBRATION_PIXELS: {
        if (!data)
            break;
        const int decimals = ZVMeaGraphItem::GetPrecision();
        ui->lineEditLength->setText(QString::number(100.0, 'f', decimals));
        ui->lineEditPixels->setText(QString::number(*static_cast<const double*>(data), 'f', decimals));
        ui->lineEditName->setText(proposedName());
        ui->lineEditPixels->setFocus(Qt::OtherFocusReason);
        break;
    }
    default:
        break;
    }
}

void ZVMeaCalibrationUI::on_pushButtonCalibration_clicked(bool checked)
{
    Q_UNUSED(checked)
    deleteLine();
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_TOOL_BUTTON, ui->pushButtonCalibration);
}

void ZVMeaCalibrationUI::on_pushButtonApply_clicked()
{
    const QString title = tr("Calibration");
    const QString name = ui->lineEditName->text();
    const QList<_tagZVCALIBRATION*>& list = ZVMeaPluginsMgr::calibrationMgr.m_lstCalibration;
    for (int i = list.size() - 1; i >= 0; --i) {
        if (list.at(i)->strName == name) {
            ZVMessageBox::about(this, title, tr("Name already exists, please re-fill in a name!"));
            return;
        }
    }

    _tagZVCALIBRATION calibration;
    calibration.strName = name;
    calibration.strUnit = ui->comboBoxUnit->currentText();
    // Negative, infinite and unreadable values are refused as 0 is.
    calibration.dLength = ZVPanelCommon::ReadPositiveNumber(ui->lineEditLength->text());
    calibration.dPixels = ZVPanelCommon::ReadPositiveNumber(ui->lineEditPixels->text());
    if (ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr())
        calibration.strImageSize = imageSizeText(mgr->GetSceneRect());

    QPointer<ZVMeaCalibrationUI> self(this);
    if (calibration.dLength == 0.0 || calibration.dPixels == 0.0) {
        ZVMessageBox::about(this, title, tr("The length or pixels of calibration can't be zero."));
    } else {
        calibration.dLengthPerPixel = calibration.dLength / calibration.dPixels;
        if (!ZVMeaPluginsMgr::calibrationMgr.AddCalibration(new _tagZVCALIBRATION(calibration))) {
            // An empty name or a full list: nothing was added, the line stays for another try.
            ZVMessageBox::about(this, title, tr("The calibration could not be added."));
            return;
        }
        ZVMeaPluginsMgr::calibrationMgr.SetCalibration(calibration);
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_CALIBRATION_ADDED, nullptr);
        if (!self)
            return;
        ZVMessageBox::about(this, title, tr("Apply success!"));
    }
    if (self)
        deleteLine();
}

void ZVMeaCalibrationUI::on_pushButtonRedo_clicked()
{
    deleteLine();
}

void ZVMeaCalibrationUI::rememberLine(ZVMeaGraphItem* line)
{
    forgetLine();
    m_pCalibrationLine = line;
    m_pLineWatch = new LineWatch(line, this);
}

void ZVMeaCalibrationUI::forgetLine()
{
    if (LineWatch* watch = m_pLineWatch) {
        m_pLineWatch = nullptr;
        watch->m_pPanel = nullptr;
        delete watch;
    }
    m_pCalibrationLine = nullptr;
}

void ZVMeaCalibrationUI::deleteLine()
{
    ZVMeaGraphItem* line = m_pCalibrationLine;
    ZVMeaPluginsMgr* mgr = GetMeaPluginsMgr();
    if (!line || !mgr)
        return;
    forgetLine();
    // The manager looks for the line in its current layer only; elsewhere it stays and is forgotten.
    mgr->DeleteGraphics(line);
}

#include "moc_ZVMeaCalibrationUI.cpp"
