/*
 * Keeps one of three pages current: the workspace's image view stack, the camera stack, or a
 * welcome page. It picks the page again whenever the image stack changes page, a view is
 * activated, or ShowImageViews switches sides. The compare slots forward to the workspace's
 * compare functions and report the resulting state through sglCompareChanged.
 */
#include "ZVHostCentralWidget.h"

#include "ZVAtomicFile.h"
#include "ZVGlobalClass.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMessageBox.h"
#include "ZVSaveDialog.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

// The default passes its four arguments straight to ZVSaveDialog; because the member is a static
// std::function, assigning another callable changes the dialog for every instance.
ZVHostCentralWidget::SaveFileDialog ZVHostCentralWidget::s_fnGetSaveFileName =
    [](QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
        return ZVSaveDialog::GetSaveFileName(parent, caption, start, filter);
    };

ZVHostCamStack::ZVHostCamStack(QWidget* parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("CameraStack"));
    auto* page = new QLabel(tr("No camera connected"), this);
    page->setObjectName(QStringLiteral("labelNoCamera"));
    page->setAlignment(Qt::AlignCenter);
    addWidget(page);
}

// Pages are added as image stack (when given), camera stack, then welcome page;
// ShowImageViews(true) at the end chooses the first one shown.
ZVHostCentralWidget::ZVHostCentralWidget(QWidget* imageStack, QWidget* parent)
    : QStackedWidget(parent)
    , m_pImageStack(imageStack)
    , m_pCamStack(new ZVHostCamStack(this))
{
    setObjectName(QStringLiteral("CentralWidget"));
    auto* welcome = new QLabel(this);
    m_pWelcome = welcome;
    welcome->setObjectName(QStringLiteral("labelWelcome"));
    welcome->setAlignment(Qt::AlignCenter);
    welcome->setWordWrap(true);
    welcome->setTextFormat(Qt::RichText);
    welcome->setText(
        tr("<p style='font-size:15pt; font-weight:600;'>No image open</p>"
           "<p><b>Double-click</b> pictures in <b>Folder</b> to bring them into <b>Opened</b>,<br>"
           "then <b>click</b> one there to view it.</p>"
           "<p>To merge, choose a mode in the <b>Merge</b> menu, select pictures<br>"
           "(Ctrl-click, or drag a frame around them) and press <b>Merge</b>.</p>"));
    // Without an image stack only the camera and welcome pages exist, so the image side always
    // shows the welcome page.
    if (m_pImageStack) {
        addWidget(m_pImageStack);
        connect(m_pImageStack, SIGNAL(currentChanged(int)), this, SLOT(slotImagePagesChanged()));
        connect(m_pImageStack, SIGNAL(sglActivateControlUI(ZVImgMgr*)), this, SLOT(slotImagePagesChanged()));
    }
    addWidget(m_pCamStack);
    addWidget(m_pWelcome);
    ShowImageViews(true);
}

ZVHostCentralWidget::~ZVHostCentralWidget()
{
    // The workspace manager owns its stack for the whole process.
    if (m_pImageStack) {
        // The view stack is taken out of this widget's children before QStackedWidget deletes
        // them, so it survives this widget.
        removeWidget(m_pImageStack);
        m_pImageStack->hide();
        m_pImageStack->setParent(nullptr);
    }
}

void ZVHostCentralWidget::ShowImageViews(bool show)
{
    m_bImageSide = show;
    slotImagePagesChanged();
}

void ZVHostCentralWidget::slotImagePagesChanged()
{
    // qobject_cast gives null when the image stack is not a QStackedWidget; the image side then
    // falls back to the welcome page even if that widget has content.
    auto* stack = qobject_cast<QStackedWidget*>(m_pImageStack);
    if (!m_bImageSide)
        setCurrentWidget(m_pCamStack);
    else if (stack && stack->count() > 0)
        setCurrentWidget(stack);
    else
        setCurrentWidget(m_pWelcome);
}

void ZVHostCentralWidget::SetCompareMenuState(bool enabled, bool checked)
{
    emit sglSetCompareMenuState(enabled, checked);
}

void ZVHostCentralWidget::slotSaveCompare()
{
    // Without a running compare there is nothing to save, and no dialog opens.
    if (!ZVImgIsComparing())
        return;
    const QString start = ZVGlobalClass::GetGlobalDirectory() + QStringLiteral("/Compare.png");
    const QString path = s_fnGetSaveFileName(this, tr("Save Compare"), start,
                                             tr("PNG Files(*.png);; TIFF Files(*.tif *.tiff);; JPEG Files(*.jpg *.jpeg);; "
                                                "BMP Files(*.bmp)"));
    if (path.isEmpty())
        return;
    QString reason;
    // On failure the save function fills reason, which is shown with the path under the warning.
    if (!ZVImgSaveCompareImage(path, &reason))
        ZVMessageBox::about(this, tr("Warning"), ZVAtomicFile::FailureText(tr("Save image failed."), path, reason));
}

void ZVHostCentralWidget::slotExitCompare()
{
    ZVImgExitCompare();
    // Reports false unconditionally, without checking whether a compare was running.
    emit sglCompareChanged(false);
}

void ZVHostCentralWidget::slotCompare(int key)
{
    // The image side is made current before comparing; the emit reports ZVImgIsComparing
    // afterwards, which is false if the compare did not start.
    ShowImageViews(true);
    ZVImgCompare(key);
    emit sglCompareChanged(ZVImgIsComparing());
}

void ZVHostCentralWidget::slotCompare(const QString& path, void* image, int key)
{
    ShowImageViews(true);
    ZVImgCompare(path, image, key);
    emit sglCompareChanged(ZVImgIsComparing());
}

void ZVHostCentralWidget::slotReplaceCompareImageFrame(int key)
{
    ZVImgReplaceCompareImageFrame(key);
}

void ZVHostCentralWidget::slotReplaceCompareImageFrame(const QString& path, void* image)
{
    ZVImgReplaceCompareImageFrame(path, image);
}

#include "moc_ZVHostCentralWidget.cpp"
