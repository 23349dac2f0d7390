/*
 * Drives the class-counting panels end to end through a shown view. While "Start Class Counting"
 * is ticked, presses on the view count toward the current class, and the count table shows each
 * class's name, count and share. Choosing a drawing tool ends counting. CountingFixture puts a
 * tool panel, the class panel and the count table panel on one host, attaches each as an observer
 * and activates it with the view's manager. The tests read results back by object name. init
 * resets shared panel state, and cleanup clears the static counting flag so counting never carries
 * into the next test.
 */
#include "ZVGlobalClass.h"
#include "ZVMeaClassCntMgr.h"
#include "ZVMeaManualCountTableUI.h"
#include "ZVMeaManualCountUI.h"
#include "ZVMeaToolUI.h"

#include "zvmeapanelfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// The counting panels and the tool panel of one shown view, wired as the host wires them:
// presses on the view go to its manager, the panels listen on the measurement channel.
struct CountingFixture
{
    CountingFixture()
        : tools({{QStringLiteral("Line"), 1, 1, 0}})
        , view(QRectF(0, 0, 300, 200), QSize(300, 200))
    {
        auto* layout = new QVBoxLayout(&host);
        toolPanel = new ZVMeaToolUI(&host);
        classesPanel = new ZVMeaManualCountUI(&host);
        tablePanel = new ZVMeaManualCountTableUI(&host);
        layout->addWidget(toolPanel);
        layout->addWidget(classesPanel);
        layout->addWidget(tablePanel);
        // The cast gives the initializer list one element type. Each pane is attached first and
        // then activated with the same manager, so all three react to the same view.
        for (ZVMeaPane* pane : {static_cast<ZVMeaPane*>(toolPanel), static_cast<ZVMeaPane*>(classesPanel),
                                static_cast<ZVMeaPane*>(tablePanel)}) {
            ZVMeaPluginsMgr::AttachObserver(pane);
            pane->ActivateControlUI(view.m_pMgr);
        }
        // With no frame and no scroll bars, a widget point such as dot at (150, 100) lands where
        // the test later looks for the drawn mark in the grab.
        view.m_pView->setFrameShape(QFrame::NoFrame);
        view.m_pView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.m_pView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    // Joins each row as "name|count|share", for example "Class1|2|100.00%". It expects all three
    // items to exist in every row.
    QStringList counts() const
    {
        auto* table = tablePanel->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row)
            rows.append(table->item(row, 0)->text() + QLatin1Char('|') + table->item(row, 1)->text() + QLatin1Char('|')
                        + table->item(row, 2)->text());
        return rows;
    }
    QString total() const { return tablePanel->findChild<QLabel*>(QStringLiteral("labelTotalCount"))->text(); }
    QCheckBox* box() const { return classesPanel->findChild<QCheckBox*>(QStringLiteral("checkBox")); }

    void press(Qt::MouseButton button, const QPoint& at) { MeaTest::click(view.m_pView, button, at); }

    // Members are destroyed in reverse order, so host and the panels on it go before view and
    // tools.
    PanelTest::ToolSet tools;
    MeaViewSet view;
    QWidget host;
    ZVMeaToolUI* toolPanel;
    ZVMeaManualCountUI* classesPanel;
    ZVMeaManualCountTableUI* tablePanel;
};
} // namespace

class tst_ClassCounting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pressesCount();
    void grab();
};

void tst_ClassCounting::init()
{
    PanelTest::reset();
}

void tst_ClassCounting::cleanup()
{
    ZVMeaClassCntMgr::s_bStartCount = false;
}

// Presses on the view count for the current class and refresh the table; choosing a tool ends
// counting.
void tst_ClassCounting::pressesCount()
{
    CountingFixture f;
    QVERIFY(ZVTest::showAndWait(&f.host));
    QVERIFY(ZVTest::showAndWait(f.view.m_pView));
    // The box is still unticked, so this press counts nothing and the table stays empty.
    f.press(Qt::LeftButton, QPoint(10, 10));
    QVERIFY(f.counts().isEmpty());

    ZVTest::clickCheckBox(f.box());
    f.press(Qt::LeftButton, QPoint(40, 40));
    // The right button counts as well, so Class1 holds both presses and has 2 of 2, which is
    // 100.00%.
    f.press(Qt::RightButton, QPoint(60, 40));
    QCOMPARE(f.counts(), QStringList{"Class1|2|100.00%"});
    QCOMPARE(f.total(), QStringLiteral("2"));

    // Adding makes Class2. Clicking its "Current" cell in row 1 then makes it the class the next
    // presses count toward.
    QTest::mouseClick(f.classesPanel->findChild<QPushButton*>(QStringLiteral("pushButtonAddClass")), Qt::LeftButton);
    auto* classes = f.classesPanel->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QTest::mouseClick(classes->viewport(), Qt::LeftButton, Qt::NoModifier,
                      classes->visualRect(classes->model()->index(1, 0)).center());
    const QPoint dot(150, 100);
    for (const QPoint& at : {dot, QPoint(200, 120), QPoint(220, 150)})
        f.press(Qt::LeftButton, at);
    // Class1 has 2 of the 5 presses (40.00%) and Class2 has 3 of the 5 (60.00%).
    QCOMPARE(f.counts(), (QStringList{"Class1|2|40.00%", "Class2|3|60.00%"}));
    QCOMPARE(f.total(), QStringLiteral("5"));
    const QColor colour = f.view.m_pMgr->GetClassCntMgr()->m_lstClass.at(1).color;
    // The grab is polled because the mark for the press at dot may be painted after the press
    // returns.
    QTRY_COMPARE(f.view.m_pView->grab().toImage().pixelColor(dot), colour);

    // A tool chosen in the tool panel ends counting: presses draw instead.
    QTest::mouseClick(f.toolPanel->findChild<QPushButton*>(QStringLiteral("pushButtonGraph")), Qt::LeftButton);
    // The tool button unticks the box without any click on the box itself.
    QVERIFY(!f.box()->isChecked());
    f.press(Qt::LeftButton, QPoint(30, 150));
    QCOMPARE(f.counts(), (QStringList{"Class1|2|40.00%", "Class2|3|60.00%"}));
    QCOMPARE(f.view.m_pMgr->GetClassCntMgr()->GetTotalCount(), 5);
    // The press at (30, 150) made one Line item, while the counts and the total of 5 stayed as
    // they were.
    QCOMPARE(f.tools.tool(QStringLiteral("Line"))->m_lstCreated.size(), 1);
}

// The class and count panels with counts, grabbed.
void tst_ClassCounting::grab()
{
    CountingFixture f;
    // The count table is laid out for a wide strip below the views.
    f.host.resize(ZVGlobalClass::GetDpiTransfer(800), ZVGlobalClass::GetDpiTransfer(700));
    QVERIFY(ZVTest::showAndWait(&f.host));
    ZVTest::clickCheckBox(f.box());
    QTest::mouseClick(f.classesPanel->findChild<QPushButton*>(QStringLiteral("pushButtonAddClass")), Qt::LeftButton);
    ZVMeaClassCntMgr* classes = f.view.m_pMgr->GetClassCntMgr();
    for (int i = 0; i < 7; ++i) {
        // Sets the current class straight on the manager. For i = 0, 3 and 6 it picks class 0 (3
        // presses, 3/7 = 42.86%); the other four presses go to class 1 (4/7 = 57.14%).
        classes->m_iCurClass = i % 3 == 0 ? 0 : 1;
        f.press(Qt::LeftButton, QPoint(20 + 30 * i, 50));
    }
    QCOMPARE(f.counts(), (QStringList{"Class1|3|42.86%", "Class2|4|57.14%"}));
    auto* table = f.classesPanel->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    // Waits for the layout to settle before grabbing. The class table must lie fully inside the
    // panel and below the box, and the panel height must equal its size hint.
    const auto settled = [&f, table] {
        const QRect shown(table->mapTo(f.classesPanel, QPoint()), table->size());
        return f.classesPanel->rect().contains(shown) && table->geometry().top() > f.box()->geometry().bottom()
            && f.classesPanel->height() == f.classesPanel->sizeHint().height();
    };
    QTRY_VERIFY(settled());
    // Saves one image each of the class panel, the count table and the view under fixed names.
    QVERIFY(PanelTest::saveGrab(f.classesPanel->grab(), QStringLiteral("classcount_classes")));
    QVERIFY(PanelTest::saveGrab(f.tablePanel->grab(), QStringLiteral("classcount_table")));
    QVERIFY(PanelTest::saveGrab(f.view.m_pView->grab(), QStringLiteral("classcount_view")));
}

ZV_TEST_MAIN(tst_ClassCounting)
#include "tst_classcounting.moc"
