#pragma once

#include "codelists/CodeListRules.h"
#include "widgets/DbNavigator.h"

#include <QColor>
#include <QSize>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;

namespace velmora {

class Dataset;
class ReportData;
class DbGrid;
class DbMemo;
class Field;
class FormKeys;
class Shell;
class StatusLine;
class TDmVelmora;

// One clickable column title: the order it gives and what the search box then looks in.
struct SortChoice
{
    QString field;       // grid column whose title is clicked
    QString orderBy;     // fixed text, never typed by the user
    QString label;       // shown in LbCo
    QString searchField = {}; // empty: `field`
    bool filters = false; // the search box filters the list by name instead of moving
};

// What a code-list window is: the dataset it shows, the statement, the columns and titles, what the
// search and sorting do, what a pick returns and which columns open another list as a picker. Every
// member is one such declaration; the few with more to do add it in a subclass.
struct CodeListDeclaration
{
    QString key;     // "TFoLekari"; also the object name of the window
    QString caption;
    QString dataset; // shared dataset of the data module
    QString select;  // statement without its order
    QList<QPair<QString, QString>> columns; // field, title (empty: the field's label)
    QList<SortChoice> sorts;                // the first is the base order
    QStringList pickFields;                 // the pick result's texts, in order; empty: no pick
    bool pickToClipboard = false;           // the first pick field goes to the clipboard instead
    bool opensAsPicker = true;              // false: a request in mode 1 opens nothing
    DbNavigator::Buttons buttons = DbNavigator::kAll;
    bool searchBox = true;
    bool statusBar = true;
    QString memoField;
    QString memoLabel;
    bool memoBelow = false;
    bool seedsPick = false; // the initial value becomes the pick result's first text (a new row takes it)
    QHash<QString, QString> columnHelp;     // status-bar text on entering a column
    QHash<QString, QString> nestedPickers;  // column -> key of the list that picks its value
    // Check made when the cursor leaves a column in cell editing.
    std::function<std::optional<CodeListRules::ColumnFault>(Dataset&, const QString& column)> columnCheck;
    QSize size{560, 330};
};

// The common code-list window: kept from the menu (mode 0), a picker opened from a field (mode 1), or
// waiting for a nested picker of its own (mode 2). One window per key exists; a pick hides it and the
// next opening reuses it; closing frees it and puts its dataset back on the base statement.
class CodeListWindow : public QWidget
{
    Q_OBJECT
public:
    CodeListWindow(Shell& shell, CodeListDeclaration declaration);
    ~CodeListWindow() override;

    const CodeListDeclaration& declaration() const { return m_decl; }
    int mode() const { return m_mode; }
    Dataset& dataset() const { return *m_dataset; }
    DbGrid* grid() const { return m_grid; }
    DbNavigator* navigator() const { return m_navigator; }
    StatusLine* statusLine() const { return m_status; }
    QString searchLabel() const;

    // Positions on the first row whose code begins with `initial`, shows and focuses the window.
    virtual void open(QPoint position, int mode, const QString& initial, int insurer = 0);
    // The clicked title's order; the search then looks in that column.
    void sortBy(const QString& field);
    // What Enter or a double click does in a picker.
    virtual void pick();
    // F7 in the grid: the nested picker of the current column, if it has one.
    virtual void openNestedPicker();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    virtual QString baseQuery() const;
    // Enter or a double click on a row while the grid browses.
    virtual void rowChosen();
    virtual void navigatorClicked(DbNavigator::Button button);
    // Back from a nested picker: the picked value goes into the field that asked.
    virtual void nestedPickReturned();
    // Before the window closes; false keeps it open.
    virtual bool mayClose() { return true; }
    // Opens the list of `key` as a picker for `field` with this window in mode 2.
    void askNested(const QString& key, Field* field, const QString& present, int extra = 0);
    void search(const QString& text);
    void setSearch(const SortChoice& choice);
    void reopenOnSavedKey();
    // The report of that name from the program's layouts, in the print preview.
    void printReport(const QString& name, const ReportData& data);
    QString codeField() const;

    Shell& m_shell;
    TDmVelmora& m_dm;
    CodeListDeclaration m_decl;
    Dataset* m_dataset;
    int m_mode = 0;
    int m_modeBeforeNested = 0;
    SortChoice m_sort;
    bool m_placed = false;

    QVBoxLayout* m_layout = nullptr;
    QHBoxLayout* m_top = nullptr;     // search row; members add their buttons here
    QHBoxLayout* m_body = nullptr;    // grid and memo
    QLabel* m_lbHledat = nullptr;
    QLineEdit* m_edHledat = nullptr;
    QLabel* m_lbCo = nullptr;
    DbGrid* m_grid = nullptr;
    DbMemo* m_memo = nullptr;
    DbNavigator* m_navigator = nullptr;
    StatusLine* m_status = nullptr;
    FormKeys* m_keys = nullptr;

private:
    void columnEntered(const QModelIndex& current, const QModelIndex& previous);
    bool m_returning = false;
};

namespace CodeLists {

// Opens the list of `key` (creating it once) at `position` in `mode` on `initial`; `insurer` selects the
// procedures in use. Returns the window, or nullptr when the list opens nothing in that mode.
QWidget* open(Shell& shell, const QString& key, QPoint position, int mode, const QString& initial = {},
              int insurer = 0);
// The window of `key` if it exists (shown or hidden after a pick), and keeping one.
QWidget* existing(const QString& key);
void remember(const QString& key, QWidget* window);
// The factory of a menu item: the list in mode 0 at the shell's code-list position.
std::function<QWidget*(Shell&)> menuFactory(const QString& key);

// Questions this module asks with dialogs of its own; tests replace them.
struct Hooks
{
    // A colour for a staff member's card; invalid when cancelled.
    std::function<QColor(QWidget* parent, const QColor& initial)> askColour;
    // A new password typed twice; nothing when cancelled or the two differ.
    std::function<std::optional<QString>(QWidget* parent, const QString& caption)> askNewPassword;
};
Hooks& hooks();

} // namespace CodeLists
} // namespace velmora
