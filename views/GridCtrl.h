// A two-dimensional table with a header row, a header column and an axis
// title along the top and the left edges. The user selects a rectangle of
// cells with the mouse (drawn in blue) and edits one cell at a time in place.
// The grid knows nothing of what the cells mean: two virtual operations decide
// whether a cell may be edited and what happens to the typed text.
//
// List coordinates: row 0 is the header row and column 0 the header column;
// data cells are rows 1..m_nRows and columns 1..m_nCols. SetHeaderText and
// SetCellText take zero-based data coordinates.
#pragma once

#include <QFont>
#include <QLineEdit>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QWidget>
#include <cstdint>
#include <optional>

// The list's begin-edit and end-edit notification for one cell.
struct GridEditInfo {
    int nRow = -1;          // list row
    int nCol = -1;          // list column
    bool bHasText = false;  // end of edit: false when it was cancelled
    QString strText;        // end of edit: the typed text
};

// The cell whose edit ended, as the grid hands it to its parent: column first.
struct GridEditCell {
    std::int32_t nCol;
    std::int32_t nRow;
};

// A window that contains a grid may implement this to decide what an edited
// cell shows; without it (or with no answer) the cell keeps its old text.
class IGridEditQuery {
public:
    virtual std::optional<QString> OnGridEditQuery(const GridEditCell& cell,
                                                   const QString& strText) = 0;

protected:
    ~IGridEditQuery() = default;
};

class CGridCtrl : public QWidget {
public:
    // The list of cells. It never shows a selection of its own: the grid
    // keeps a rectangle from the anchor cell to the end cell instead.
    //
    // The header row and the header column stay in place while the cells
    // scroll: copies of them (views of the same cells) lie over the list's
    // top and left edges, and the mouse finds a header there.
    class CGridChild : public QTableWidget {
    public:
        explicit CGridChild(CGridCtrl& grid);

        int m_nAnchorCol = -1;
        int m_nAnchorRow = -1;
        int m_nEndCol = -1;
        int m_nEndRow = -1;

        // The list cell at a point of the viewport, the frozen headers
        // included; invalid over no cell.
        QModelIndex CellAt(const QPoint& pos) const;
        // The frozen header row, header column and corner, for tests.
        QTableView* FrozenRow() const { return m_pFrozenRow; }
        QTableView* FrozenColumn() const { return m_pFrozenColumn; }

    protected:
        void keyPressEvent(QKeyEvent* event) override;
        void mousePressEvent(QMouseEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void mouseDoubleClickEvent(QMouseEvent* event) override;
        void paintEvent(QPaintEvent* event) override;
        void updateGeometries() override;

    private:
        QTableView* MakeFrozen();
        void PlaceFrozen();

        CGridCtrl& m_grid;
        QTableView* m_pFrozenRow = nullptr;
        QTableView* m_pFrozenColumn = nullptr;
        QTableView* m_pFrozenCorner = nullptr;
    };

    // The in-place cell editor: right-aligned, at most MAX_TEXT characters,
    // numeric entry filter, held to the cell's rectangle while attached.
    class CGridEdit : public QLineEdit {
    public:
        static constexpr int MAX_TEXT = 256;  // the list label editor's limit

        CGridEdit(CGridCtrl& grid, QWidget* pParent);
        void Attach(const QRect& rcEdit, const QString& strText);
        void Detach();
        bool IsAttached() const { return m_bAttached; }
        // Whether the text now is a number other than the one attached.
        bool HoldsNewNumber() const;

    protected:
        void keyPressEvent(QKeyEvent* event) override;
        void focusOutEvent(QFocusEvent* event) override;
        void moveEvent(QMoveEvent* event) override;
        void resizeEvent(QResizeEvent* event) override;

    private:
        void HoldToRect();

        CGridCtrl& m_grid;
        bool m_bAttached = false;
        QString m_strAttachedText;
    };

    // The band above and left of the list that holds the axis titles.
    static constexpr int TITLE_BAND_PX = 20;

    explicit CGridCtrl(QWidget* pParent = nullptr);
    ~CGridCtrl() override;

    void SetSize(int rows, int cols);
    void SetHeaderText(int axis, int index, const QString& strText, bool bFit);
    void SetCellText(int row, int col, const QString& strText, bool bFit);
    bool IsCellSelected(int row, int col) const;

    // Text of a list cell (headers included); empty for a cell never set.
    QString GetListText(int row, int col) const;
    // Sets what else a data cell shows (a background, a font, a tip) as the
    // item data of role; an invalid value takes it away.
    void SetCellData(int row, int col, int role, const QVariant& value);
    // Room kept free around the titles and the list, for a derived grid's
    // own widgets (lines above the grid, a legend beside it).
    void SetOuterMargins(const QMargins& margins);

    // How a list cell is drawn: right-aligned, without the list's own
    // selection marks, its text blue in the selected rectangle and black
    // elsewhere. A derived grid may add to it.
    virtual void StyleCell(int row, int col, QStyleOptionViewItem& option) const;
    // Drawn over a list cell once its background and text are.
    virtual void PaintCellOverlay(QPainter& painter, const QRect& rect, int row, int col) const;
    // Drawn over all cells of the list's viewport once they are drawn.
    virtual void PaintOverCells(QPainter& painter) const;
    // Scrolls the list so that the list cell lies wholly in view, clear of
    // the frozen headers.
    void ScrollToCell(int row, int col);
    int GetRows() const { return m_nRows; }
    int GetCols() const { return m_nCols; }
    const QString& GetTitleX() const { return m_strTitleX; }
    const QString& GetTitleY() const { return m_strTitleY; }
    CGridChild& GetList() { return m_list; }
    CGridEdit& GetEdit() { return m_edit; }
    QRect GetEditRect() const { return m_rcEdit; }

protected:
    // true refuses the edit; false lets it start.
    virtual bool OnBeginCellEdit(const GridEditInfo& info);
    // true lets the list store the text as the edited row's label.
    virtual bool OnEndCellEdit(const GridEditInfo& info);
    // Enter in the cell editor with a new text: true ends the edit with it,
    // false keeps the editor open (the derived class has told the user why).
    virtual bool AcceptsCellText(const QString& strText);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    CGridChild m_list;
    int m_nCols = 0;
    int m_nRows = 0;
    QString m_strTitleX;
    QString m_strTitleY;
    QFont m_fontTitle;
    QFont m_fontTitleV;
    CGridEdit m_edit;
    QRect m_rcEdit;
    int m_nEditCol = 0;
    int m_nEditRow = 0;
    QMargins m_outerMargins;

    // Ends the edit that is running, with or without the typed text; an
    // unchanged or empty text ends it as without text, however it ended.
    void EndEdit(bool bWithText);

private:
    // Asks the list to begin editing the anchor cell (double-click or typing).
    void BeginAnchorEdit();
    // The editor's place over the edited cell where the cell is now.
    QRect EditRectOfCell() const;
    void FollowEditedCell();
    // Enter in the cell editor.
    void CommitEdit();
    // The client area less the outer margins: where titles and list go.
    QRect InnerRect() const;
    void PlaceList();
    void SetListText(int row, int col, const QString& strText);
    void FitColumn(int col);
};
