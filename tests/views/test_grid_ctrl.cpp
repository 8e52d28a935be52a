// The grid control: shape, mouse selection, and the in-place cell editor.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"
#include "views/BalloonTip.h"
#include "views/GridCtrl.h"

namespace {

// A parent that answers the grid's query with a fixed text and remembers it.
class CAnsweringParent : public QWidget, public IGridEditQuery {
public:
    // Records every query and returns the preset answer; an empty answer (the default) leaves the
    // cell's old text in place, as NoAnswerOrEscapeKeepsTheOldText shows.
    std::optional<QString> OnGridEditQuery(const GridEditCell& cell, const QString& strText) override
    {
        queries.push_back({cell.nCol, cell.nRow, strText});
        return answer;
    }
    struct Query {
        int nCol;
        int nRow;
        QString strText;
    };
    std::vector<Query> queries;
    std::optional<QString> answer;
};

class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Made as the parent's child, so the parent's IGridEditQuery answers its queries, and Qt's
        // parent ownership deletes it.
        grid = new CGridCtrl(&parent);
        parent.resize(500, 300);
        grid->setGeometry(0, 0, 500, 300);
        parent.show();
        // Three data rows and four data columns: the table gets one more row and one more column
        // for the headers, so 4 × 5.
        grid->SetSize(3, 4);
        // Data cell (r, c) sits at table cell (r + 1, c + 1), so table cell (2, 3) shows 10 × 1 +
        // 2 = 12.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                grid->SetCellText(r, c, QString::number(10 * r + c), true);
        // Lets layout finish so visualRect gives real cell positions.
        QApplication::processEvents();
    }

    QWidget* Viewport() { return grid->GetList().viewport(); }
    QRect CellRect(int row, int col)
    {
        // Row and column count the header row and column, so (0, 0) is the corner.
        return grid->GetList().visualRect(grid->GetList().model()->index(row, col));
    }
    void Press(QPoint pos)
    {
        QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    }
    void Drag(QPoint pos)
    {
        // A move that carries the left button as held, as during a drag after Press.
        QMouseEvent move(QEvent::MouseMove, pos, Viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Viewport(), &move);
    }
    void DoubleClickCell(int row, int col)
    {
        QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier, CellRect(row, col).center());
    }

    CAnsweringParent parent;
    CGridCtrl* grid = nullptr;
};

// Scans rc with its edges included (QRect's bottom and right are inclusive) for a strongly blue
// pixel: blue above 150 while red and green are below 100.
bool HasBlueText(const QImage& image, const QRect& rc)
{
    for (int y = rc.top(); y <= rc.bottom(); ++y)
        for (int x = rc.left(); x <= rc.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
                return true;
        }
    return false;
}

}  // namespace

TEST(GridCtrl, SetSizeShapesHeadersAndCells)
{
    CGridCtrl grid;
    EXPECT_EQ(grid.GetTitleX(), "X Axis");
    EXPECT_EQ(grid.GetTitleY(), "Y Axis");

    // Two rows and three columns plus one header each: 3 × 4, headers numbered from 0.
    grid.SetSize(2, 3);
    const QTableWidget& list = grid.GetList();
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.columnCount(), 4);
    EXPECT_EQ(grid.GetListText(0, 0), "");
    EXPECT_EQ(grid.GetListText(1, 0), "0");
    EXPECT_EQ(grid.GetListText(2, 0), "1");
    EXPECT_EQ(grid.GetListText(0, 1), "0");
    EXPECT_EQ(grid.GetListText(0, 3), "2");
    EXPECT_EQ(grid.GetListText(1, 1), "");
    EXPECT_EQ(grid.GetRows(), 2);
    EXPECT_EQ(grid.GetCols(), 3);

    grid.SetCellText(1, 2, "x", true);
    // Shrinking the table also clears text, such as the "x" set above.
    grid.SetSize(1, 1);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.columnCount(), 2);  // nothing left over from the wider table
    EXPECT_EQ(grid.GetListText(1, 1), "");
}

TEST(GridCtrl, HeaderTextGoesToHeaderCellsOnly)
{
    CGridCtrl grid;
    grid.SetSize(2, 2);
    grid.SetHeaderText(0, 1, "1400", true);
    grid.SetHeaderText(1, 0, "42", true);
    grid.SetHeaderText(2, 0, "ignored", true);
    grid.SetCellText(1, 1, "7.5", true);
    EXPECT_EQ(grid.GetListText(0, 2), "1400");
    EXPECT_EQ(grid.GetListText(1, 0), "42");
    EXPECT_EQ(grid.GetListText(2, 2), "7.5");
    // Table cell (1, 1) is the data cell that row header 42 and column header 1400 point to;
    // header text never lands there.
    EXPECT_EQ(grid.GetListText(1, 1), "");
}

TEST_F(GridTest, ListSitsBelowAndRightOfTheTitleBand)
{
    // A 20 px title band on the top and left: 500 - 20 = 480 and 300 - 20 = 280.
    EXPECT_EQ(grid->GetList().geometry(), QRect(20, 20, 480, 280));
}

TEST_F(GridTest, PressSelectsOneCellAndPressOutsideClears)
{
    Press(CellRect(2, 3).center());
    EXPECT_TRUE(grid->IsCellSelected(2, 3));
    EXPECT_FALSE(grid->IsCellSelected(2, 2));
    EXPECT_FALSE(grid->IsCellSelected(1, 3));

    Press(QPoint(Viewport()->width() - 2, Viewport()->height() - 2));  // below and right of the table
    EXPECT_FALSE(grid->IsCellSelected(2, 3));
    // A press outside every cell also resets the anchor and end of the selection to -1.
    EXPECT_EQ(grid->GetList().m_nAnchorRow, -1);
    EXPECT_EQ(grid->GetList().m_nEndCol, -1);
}

TEST_F(GridTest, DragBeyondTheCornerSelectsToTheLastCell)
{
    Press(CellRect(2, 2).center());
    // Dragging past the last cell pins the selection's end at table cell (3, 4), so the rectangle
    // runs from (2, 2) to (3, 4).
    Drag(CellRect(3, 4).bottomRight() + QPoint(30, 30));
    for (int row = 0; row <= 3; ++row)
        for (int col = 0; col <= 4; ++col)
            EXPECT_EQ(grid->IsCellSelected(row, col), row >= 2 && col >= 2) << row << "," << col;

    // Back inside the table the rectangle shrinks again.
    Drag(CellRect(1, 1).center());
    EXPECT_TRUE(grid->IsCellSelected(1, 1));
    EXPECT_TRUE(grid->IsCellSelected(2, 2));
    EXPECT_FALSE(grid->IsCellSelected(3, 3));
}

TEST_F(GridTest, HeaderCellsSelectAndDrawBlueButDoNotEdit)
{
    Press(CellRect(0, 1).center());
    Drag(CellRect(1, 2).center());
    EXPECT_TRUE(grid->IsCellSelected(0, 1));
    EXPECT_TRUE(grid->IsCellSelected(1, 2));

    // Renders the viewport to an image so that the selected text's colour can be checked.
    const QImage image = Viewport()->grab().toImage();
    EXPECT_TRUE(HasBlueText(image, CellRect(0, 1)));   // header "0"
    EXPECT_TRUE(HasBlueText(image, CellRect(1, 2)));   // data "1"
    EXPECT_FALSE(HasBlueText(image, CellRect(2, 3)));  // outside the rectangle

    Press(CellRect(0, 2).center());
    // A header cell can be selected but does not open the editor on a double click.
    DoubleClickCell(0, 2);
    EXPECT_FALSE(grid->GetEdit().IsAttached());
    EXPECT_FALSE(grid->GetEdit().isVisible());
}

TEST_F(GridTest, DoubleClickOpensTheEditorOverExactlyTheCell)
{
    Press(CellRect(2, 3).center());
    DoubleClickCell(2, 3);
    CGridCtrl::CGridEdit& edit = grid->GetEdit();
    ASSERT_TRUE(edit.isVisible());
    const QRect rcCell = CellRect(2, 3);
    // The editor starts 2 px above the cell, is 3 px taller and is as wide as the column.
    const QRect expected(rcCell.left(), rcCell.top() - 2, grid->GetList().columnWidth(3), rcCell.height() + 3);
    EXPECT_EQ(edit.geometry(), expected);
    EXPECT_EQ(grid->GetEditRect(), expected);
    EXPECT_EQ(edit.text(), "12");  // data row 1, data column 2
    EXPECT_EQ(edit.maxLength(), 256);
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);

    // Scrolling or anything else that moves the editor puts it back.
    edit.move(0, 0);
    edit.resize(5, 5);
    EXPECT_EQ(edit.geometry(), expected);

    // A letter is rejected: the text stays "12" and a balloon explains why.
    QTest::keyClick(&edit, Qt::Key_Q);
    EXPECT_EQ(edit.text(), "12");
    ASSERT_NE(CBalloonTip::Find(&edit), nullptr);
    EXPECT_TRUE(CBalloonTip::Find(&edit)->isVisible());
}

TEST_F(GridTest, EnterAsksTheParentAndShowsItsAnswer)
{
    parent.answer = QString("answered");
    Press(CellRect(1, 1).center());
    DoubleClickCell(1, 1);
    CGridCtrl::CGridEdit& edit = grid->GetEdit();
    edit.selectAll();
    QTest::keyClicks(&edit, "4.5");
    // Return closes the editor and passes the typed text to the parent with the table's
    // coordinates, headers counted.
    QTest::keyClick(&edit, Qt::Key_Return);

    EXPECT_FALSE(edit.isVisible());
    ASSERT_EQ(parent.queries.size(), 1u);
    EXPECT_EQ(parent.queries[0].nCol, 1);
    EXPECT_EQ(parent.queries[0].nRow, 1);
    EXPECT_EQ(parent.queries[0].strText, "4.5");
    EXPECT_EQ(grid->GetListText(1, 1), "answered");
    EXPECT_EQ(grid->GetListText(1, 0), "0");  // the row's label is not touched
}

TEST_F(GridTest, NoAnswerOrEscapeKeepsTheOldText)
{
    Press(CellRect(1, 2).center());
    DoubleClickCell(1, 2);
    QTest::keyClicks(&grid->GetEdit(), "9");
    // The parent gives no answer, so the cell keeps "1", the data at (0, 1).
    QTest::keyClick(&grid->GetEdit(), Qt::Key_Return);
    EXPECT_EQ(parent.queries.size(), 1u);
    EXPECT_EQ(grid->GetListText(1, 2), "1");

    DoubleClickCell(1, 2);
    QTest::keyClicks(&grid->GetEdit(), "9");
    // Escape cancels before any query, so the count stays at one.
    QTest::keyClick(&grid->GetEdit(), Qt::Key_Escape);
    EXPECT_EQ(parent.queries.size(), 1u);  // cancelled: no query
    EXPECT_EQ(grid->GetListText(1, 2), "1");
}

TEST_F(GridTest, TypingADigitOnTheListStartsTheEditWithIt)
{
    Press(CellRect(3, 1).center());
    grid->GetList().setFocus();
    // A digit typed on the list opens the editor on the pressed cell with that digit and the
    // cursor after it.
    QTest::keyClick(&grid->GetList(), Qt::Key_7, Qt::NoModifier);
    CGridCtrl::CGridEdit& edit = grid->GetEdit();
    ASSERT_TRUE(edit.isVisible());
    EXPECT_EQ(edit.text(), "7");
    EXPECT_EQ(edit.cursorPosition(), 1);
    QTest::keyClick(&edit, Qt::Key_Escape);

    // A slash does not start an edit.
    QTest::keyClick(&grid->GetList(), Qt::Key_Slash);
    EXPECT_FALSE(edit.isVisible());
}

TEST_F(GridTest, TitlesAreCentredAndTheSideTitleRunsUp)
{
    // Dark pixels of the top title lie in the 20 px band, centred on the width.
    const QImage image = grid->grab().toImage();
    // Starting left past the right edge and right at -1 lets the ASSERT below detect that no dark
    // pixel was found.
    int left = image.width(), right = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left) << "no title drawn";
    // The midpoint of the dark pixels must be within 3 px of the image's centre.
    EXPECT_NEAR((left + right) / 2.0, image.width() / 2.0, 3.0);

    // The side title is taller than wide: it runs along the height.
    int top = image.height(), bottom = -1, sideLeft = 20, sideRight = -1;
    // Searches the 20 px left band below the top band, where the side title is drawn.
    for (int y = 20; y < image.height(); ++y)
        for (int x = 0; x < 20; ++x)
            if (image.pixelColor(x, y).lightness() < 100) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                sideLeft = std::min(sideLeft, x);
                sideRight = std::max(sideRight, x);
            }
    ASSERT_GE(bottom, top) << "no side title drawn";
    // A greater height than width shows the text runs up the side, not across it.
    EXPECT_GT(bottom - top, sideRight - sideLeft);
    EXPECT_NEAR((top + bottom) / 2.0, image.height() / 2.0, 3.0);
}
