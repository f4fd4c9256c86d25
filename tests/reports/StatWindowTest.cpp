#include "StatisticsFixture.h"

#include "app/ProgramDir.h"
#include "data/TDmVelmora.h"
#include "reports/TFoStat.h"
#include "support/ScriptedPrompts.h"
#include "support/TestShell.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

template <class W> W* child(QWidget* window, const char* name)
{
    auto* w = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void click(QWidget* window, const char* name)
{
    QTest::mouseClick(child<QAbstractButton>(window, name), Qt::LeftButton);
}

// Replaces what an edit holds as the user does: select all, type, Enter.
void type(QWidget* window, const char* name, const QString& text)
{
    auto* edit = child<QLineEdit>(window, name);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

QString text(QWidget* window, const char* name)
{
    if (auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(name)))
        return edit->text();
    return child<QLabel>(window, name)->text();
}

// A cell as the grid shows it, read through the view's model.
QString cell(QWidget* window, const char* name, int row, int column)
{
    const QAbstractItemModel* model = child<QTableView>(window, name)->model();
    return model->index(row, column).data().toString();
}

// One patient of the facility with 320 x 30 minutes of 21111 in January 2025 on a closed referral.
class StatWindowTest : public reports::test::StatisticsFixture
{
protected:
    void SetUp() override
    {
        StatisticsFixture::SetUp();
        if (IsSkipped())
            return;
        const int patient = addPatient(QStringLiteral("8001011234"));
        const int referral = addReferral(patient, QStringLiteral("M545"), QDate(2025, 1, 3), true, true);
        addProcedure(referral, QStringLiteral("21111"), QDateTime(QDate(2025, 1, 6), QTime()), 320, 30, 100);
        t->writeSettings();
        programDir.emplace(*ProgramDir::prepare(t->programDir()));
        ASSERT_TRUE(dm.spojeni().open(t->params()).ok());
        ASSERT_TRUE(dm.openCodeLists().ok());
        shell.emplace(dm, *programDir);
        shell->facility = kFacility;
        ASSERT_TRUE(images.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(images.path()); // where the chart's PNG goes
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("TFoStat"))
                w->close();
        QCoreApplication::processEvents();
        if (!previous.isEmpty())
            QDir::setCurrent(previous);
        shell.reset();
        dm.spojeni().close();
    }

    velmora::test::ScriptedPrompts prompts;
    TDmVelmora dm;
    std::optional<ProgramDir> programDir;
    std::optional<velmora::test::TestShell> shell;
    QTemporaryDir images;
    QString previous;
};

TEST_F(StatWindowTest, FromThePeriodToKorkoReportAndChart)
{
    auto* window = new reports::TFoStat(*shell);
    window->show();
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(child<QLabel>(window, "DBNazICZ")->isVisible());
    EXPECT_FALSE(child<QPushButton>(window, "BbStatTisk")->isEnabled());

    type(window, "EdDatOd", QStringLiteral("01.01.2025"));
    type(window, "EdDatDo", QStringLiteral("31.03.2025"));
    EXPECT_EQ(text(window, "EdPrDny"), QStringLiteral("63"));
    EXPECT_EQ(text(window, "DTxQ"), QStringLiteral("I.Q/2025"));
    EXPECT_EQ(text(window, "EdFyzPrac"), QStringLiteral("2,00"));

    // The example of the norm: 2 staff, 20 days, 8 hours = 19 200 minutes; 9 600 worked give 0.500.
    type(window, "EdPrDny", QStringLiteral("20"));
    type(window, "DBEdit1", QStringLiteral("8"));
    click(window, "BbKorkVyp");
    EXPECT_EQ(text(window, "EdNormMin"), QStringLiteral("19200"));
    EXPECT_EQ(text(window, "EdSumMim"), QStringLiteral("9600"));
    EXPECT_EQ(text(window, "EdSumHod"), QStringLiteral("160,00"));
    EXPECT_EQ(text(window, "EdKorko"), QStringLiteral("0,500"));
    EXPECT_EQ(child<QTableView>(window, "GridPolozky")->model()->rowCount(), 1);
    EXPECT_EQ(cell(window, "GridPolozky", 0, 0), QStringLiteral("8001011234"));
    EXPECT_EQ(cell(window, "GridPolozky", 0, 1), QStringLiteral("21111"));
    EXPECT_EQ(cell(window, "GridPolozky", 0, 2), QStringLiteral("06.01.2025"));
    EXPECT_EQ(cell(window, "GridPolozky", 0, 5), QStringLiteral("9600"));
    EXPECT_FALSE(child<QPushButton>(window, "BbKorkVyp")->isEnabled());
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();

    type(window, "DBEdit1", QStringLiteral("25"));
    ASSERT_TRUE(child<QPushButton>(window, "BbKorkVyp")->isEnabled());
    click(window, "BbKorkVyp");
    EXPECT_TRUE(prompts.lastMessage().contains(QStringLiteral("od 1 do 24")))
        << prompts.lastMessage().toStdString();
    EXPECT_EQ(text(window, "EdKorko"), QStringLiteral("0,500")) << "a refused input leaves the figures";

    click(window, "RBDiagU");
    click(window, "BbStatVyp");
    EXPECT_EQ(text(window, "SPPac"), QStringLiteral("1"));
    EXPECT_EQ(text(window, "LbMPocet"), QStringLiteral("1"));
    EXPECT_EQ(text(window, "LbCPocet"), QStringLiteral("1"));
    EXPECT_EQ(text(window, "SVVyk"), QStringLiteral("320"));
    EXPECT_GT(child<QTableView>(window, "GridStatVyk")->model()->rowCount(), 0);
    EXPECT_GT(child<QTableView>(window, "GridStatDiag")->model()->rowCount(), 0);
    EXPECT_TRUE(child<QPushButton>(window, "BbStatTisk")->isEnabled());

    click(window, "GrafSkupinyPng");
    ASSERT_FALSE(prompts.offeredFile.isEmpty());
    EXPECT_GT(QFileInfo(images.filePath(prompts.offeredFile)).size(), 0);

    // Another period makes the figures stale: nothing to print until computed again.
    type(window, "EdDatDo", QStringLiteral("28.02.2025"));
    EXPECT_FALSE(child<QPushButton>(window, "BbStatTisk")->isEnabled());
    EXPECT_EQ(text(window, "EdSumMim"), QStringLiteral("0"));
    EXPECT_EQ(child<QTableView>(window, "GridPolozky")->model()->rowCount(), 0);
}

} // namespace
