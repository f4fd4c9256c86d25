/*
 * Builds a generic list window from a CodeListDeclaration over a dataset that is shared through
 * the data module. The window has a search row, a DbGrid with its own header titles, an optional
 * memo, a navigator, a status line and keys. CodeLists::open reuses the window registered under a
 * key or makes a new one, and open() reloads the base query and stores the mode. Mode 1 picks into
 * the shared PickResult and hides the window. A window that asks for a nested pick switches to
 * mode 2 and collects the result on its next activation. Closing cancels edits and restores the
 * base query, so the next user of the dataset finds its default state.
 */
#include "codelists/CodeListWindow.h"

#include "app/ProgramDir.h"
#include "data/PickResult.h"
#include "data/TDmVelmora.h"
#include "reports/engine/ReportLibrary.h"
#include "reports/engine/ReportPrinter.h"
#include "widgets/DatasetModel.h"
#include "widgets/DbGrid.h"
#include "widgets/DbMemo.h"
#include "widgets/FormKeys.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"
#include "widgets/StatusLine.h"
#include "widgets/TFoNapoveda.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Column titles of this window; the shared dataset's labels serve other windows.
class TitledHeader : public QHeaderView
{
public:
    // Paints the declaration's titles in place of the model's labels. A missing or empty title
    // keeps the label from the model.
    explicit TitledHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) { setHighlightSections(false); }
    QStringList titles;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeader option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, logical);
        option.rect = rect;
        if (logical < titles.size() && !titles[logical].isEmpty())
            option.text = titles[logical];
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
    }
    QSize sectionSizeFromContents(int logical) const override
    {
        QSize size = QHeaderView::sectionSizeFromContents(logical);
        // The width comes from the title text alone plus 16 pixels of padding, replacing the width
        // computed by the base class.
        if (logical < titles.size() && !titles[logical].isEmpty())
            size.setWidth(fontMetrics().horizontalAdvance(titles[logical]) + 16);
        return size;
    }
};

// Returns nullopt on Cancel, and also on a mismatch after showing a warning. Otherwise returns the
// typed text, which may be empty.
std::optional<QString> typeNewPassword(QWidget* parent, const QString& caption)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    auto* form = new QFormLayout(&dialog);
    auto* first = new QLineEdit(&dialog);
    auto* second = new QLineEdit(&dialog);
    first->setEchoMode(QLineEdit::Password);
    second->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Nové heslo"), first);
    form->addRow(QStringLiteral("Nové heslo znovu"), second);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    if (first->text() != second->text()) {
        Prompts::instance().message(parent, MessageKind::Warning, QStringLiteral("Zadaná hesla se neshodují."));
        return std::nullopt;
    }
    return first->text();
}

// QPointer entries turn null once a window deletes itself on close. existing() then returns null,
// and open builds a fresh window.
QHash<QString, QPointer<QWidget>>& registry()
{
    static QHash<QString, QPointer<QWidget>> windows;
    return windows;
}

} // namespace

// The dataset is looked up by name and is shared with other windows. Q_ASSERT checks that it
// exists only in debug builds.
CodeListWindow::CodeListWindow(Shell& shell, CodeListDeclaration declaration)
    : QWidget(&shell.mainWidget(), Qt::Window), m_shell(shell), m_dm(shell.dataModule()),
      m_decl(std::move(declaration)), m_dataset(m_dm.dataset(m_decl.dataset))
{
    Q_ASSERT(m_dataset);
    setObjectName(m_decl.key);
    setWindowTitle(m_decl.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(m_decl.size);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 0);
    m_top = new QHBoxLayout;
    m_layout->addLayout(m_top);
    // The search box takes focus only by a click or by F3, so typing normally goes to the grid.
    // The event filter clears the box whenever it gains or loses focus.
    if (m_decl.searchBox) {
        m_lbHledat = new QLabel(QStringLiteral("Hledat"), this);
        m_lbHledat->setObjectName(QStringLiteral("LbHledat"));
        m_edHledat = new QLineEdit(this);
        m_edHledat->setObjectName(QStringLiteral("EdHledat"));
        m_edHledat->setFocusPolicy(Qt::ClickFocus);
        m_edHledat->setMaximumWidth(160);
        m_edHledat->installEventFilter(this);
        m_lbCo = new QLabel(this);
        m_lbCo->setObjectName(QStringLiteral("LbCo"));
        m_top->addWidget(m_lbHledat);
        m_top->addWidget(m_edHledat);
        m_top->addWidget(m_lbCo);
        connect(m_edHledat, &QLineEdit::textChanged, this, &CodeListWindow::search);
    }
    m_top->addStretch(1);

    m_body = new QHBoxLayout;
    m_layout->addLayout(m_body, 1);
    auto* gridColumn = new QVBoxLayout;
    m_body->addLayout(gridColumn, 3);
    m_grid = new DbGrid(this);
    m_grid->setObjectName(QStringLiteral("FoGrid"));
    auto* header = new TitledHeader(m_grid);
    m_grid->setHorizontalHeader(header);
    QStringList fields;
    for (const auto& [field, title] : std::as_const(m_decl.columns)) {
        fields << field;
        header->titles << title;
    }
    // The grid shows only the declared fields, in declared order, and the header titles follow the
    // same order.
    m_grid->setDataset(m_dataset, fields);
    // A blank key is no key: the row is refused before the server would take eight blanks.
    for (const QString& key : m_dataset->keyFields())
        m_dataset->declare(key).setRequired(true);
    // Example: 500 px of columns, a 17 px scroll bar and a memo beside the grid give
    // 500+17+16+333=866. That width is clamped between the declared width and the available screen
    // width minus 40.
    const int columnsWidth = m_grid->fitColumnsToFields(header->titles);
    // The window shows every column, as far as the screen allows.
    const int wanted = columnsWidth + m_grid->verticalScrollBar()->sizeHint().width() + 16 +
                       (m_decl.memoField.isEmpty() || m_decl.memoBelow ? 0 : columnsWidth * 2 / 3);
    if (const QScreen* shown = screen())
        resize(std::clamp(wanted, width(), shown->availableGeometry().width() - 40), height());
    QStringList sortable;
    // With a single sort choice no column is sortable, and header clicks do nothing.
    if (m_decl.sorts.size() > 1)
        for (const SortChoice& s : std::as_const(m_decl.sorts))
            sortable << s.field;
    m_grid->setSortableFields(sortable);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (const Field* f = m_grid->fieldAt(column); f && m_grid->horizontalHeader()->sectionsClickable())
            sortBy(f->name());
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, &CodeListWindow::columnEntered);
    // Double-clicking an editing cell opens its nested picker, like F7. Otherwise it counts as
    // choosing the row.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_grid->isCellEditing())
            openNestedPicker();
        else
            rowChosen();
    });
    m_grid->installEventFilter(this);
    gridColumn->addWidget(m_grid, 1);

    if (!m_decl.memoField.isEmpty()) {
        auto* memoColumn = new QVBoxLayout;
        auto* label = new QLabel(m_decl.memoLabel, this);
        m_memo = new DbMemo(this);
        m_memo->setObjectName(m_decl.memoField == QLatin1String("Komentar") ? QStringLiteral("MemKomentar")
                                                                          : QStringLiteral("MemPopis"));
        m_memo->setField(m_dataset, m_decl.memoField);
        memoColumn->addWidget(label);
        memoColumn->addWidget(m_memo, 1);
        if (m_decl.memoBelow)
            gridColumn->addLayout(memoColumn, 1);
        else
            m_body->addLayout(memoColumn, 2);
    }

    m_navigator = new DbNavigator(this);
    m_navigator->setObjectName(QStringLiteral("FoNavigator"));
    m_navigator->setDataset(m_dataset);
    m_navigator->setVisibleButtons(m_decl.buttons);
    // The navigator asks for confirmation before deleting through Prompts.
    m_navigator->setDeleteQuestion([](QWidget* parent, const QString& text) {
        return Prompts::instance().question(parent, QStringLiteral("Potvrzení"), text);
    });
    connect(m_navigator, &DbNavigator::clicked, this, &CodeListWindow::navigatorClicked);
    m_layout->addWidget(m_navigator, 0, Qt::AlignLeft);

    if (m_decl.statusBar) {
        m_status = new StatusLine(this);
        m_status->setObjectName(QStringLiteral("FoStatusBar"));
        m_layout->addWidget(m_status);
    }

    m_keys = new FormKeys(this);
    m_keys->keepEnter(m_grid);
    m_keys->setHelp([this] { TFoNapoveda::showHelp(m_shell.programDir().path()); });
    m_keys->setKey(Qt::Key_F3, [this] {
        if (m_edHledat)
            m_edHledat->setFocus();
    });
    m_keys->setKey(Qt::Key_F7, [this] { openNestedPicker(); });
    // In picker mode the shared pick result is cleared before closing, so the caller receives no
    // choice.
    m_keys->setKey(Qt::Key_Escape, [this] {
        if (m_mode == 1)
            PickResult::shared().clear();
        close();
    });
    if (!m_decl.sorts.isEmpty())
        setSearch(m_decl.sorts.first());
}

CodeListWindow::~CodeListWindow() = default;

// The field used to locate the initial text and a saved row. It is the first pick field, unless
// picks go to the clipboard; failing that, the first sort field; failing that, the first column.
QString CodeListWindow::codeField() const
{
    if (!m_decl.pickFields.isEmpty() && !m_decl.pickToClipboard)
        return m_decl.pickFields.first();
    return m_decl.sorts.isEmpty() ? m_decl.columns.first().first : m_decl.sorts.first().field;
}

QString CodeListWindow::searchLabel() const
{
    return m_lbCo ? m_lbCo->text() : QString();
}

// Subclasses may override this query. It is also what closeEvent restores.
QString CodeListWindow::baseQuery() const
{
    if (m_decl.sorts.isEmpty())
        return m_decl.select;
    return m_decl.select + QStringLiteral(" order by ") + m_decl.sorts.first().orderBy;
}

// Pending edits are cancelled before the SQL is replaced. A failed open is reported, and the
// window is still shown. The position is applied only the first time, so later opens keep wherever
// the window was moved. The search label returns to the first sort choice. The insurer argument is
// unused here.
void CodeListWindow::open(QPoint position, int mode, const QString& initial, int)
{
    if (m_dataset->isEditing())
        m_dataset->cancel();
    m_dataset->setSql(baseQuery());
    if (Status s = m_dataset->open(); !s)
        Prompts::instance().message(this, MessageKind::Error, s.message());
    if (!m_placed) {
        move(position);
        m_placed = true;
    }
    m_mode = mode;
    m_grid->setCellEditing(false);
    if (!m_decl.sorts.isEmpty())
        setSearch(m_decl.sorts.first());
    if (m_decl.seedsPick)
        PickResult::shared().setText(0, initial.trimmed());
    if (!initial.trimmed().isEmpty())
        m_dataset->locate(codeField(), initial.trimmed());
    show();
    raise();
    activateWindow();
    m_grid->setFocus();
}

void CodeListWindow::setSearch(const SortChoice& choice)
{
    m_sort = choice;
    if (m_lbCo)
        m_lbCo->setText(choice.label);
}

// The field is matched to a sort choice ignoring case, and an unknown field is ignored. A pending
// edit must post, or the re-sort is abandoned. The new order is added to the declared select, not
// to baseQuery.
void CodeListWindow::sortBy(const QString& field)
{
    for (const SortChoice& choice : std::as_const(m_decl.sorts)) {
        if (choice.field.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        if (m_dataset->isEditing() && !m_dataset->post())
            return;
        m_grid->setCellEditing(false);
        m_dataset->setSql(m_decl.select + QStringLiteral(" order by ") + choice.orderBy);
        m_dataset->open();
        setSearch(choice);
        return;
    }
}

// In filter mode, fewer than two trimmed characters leave the dataset as it is. Otherwise a
// non-empty text locates a row by the choice's searchField, or by its field when searchField is
// empty.
void CodeListWindow::search(const QString& typed)
{
    const QString text = typed.trimmed();
    if (m_sort.filters) {
        if (text.size() < 2)
            return;
        const auto query = CodeListRules::diagnosesByName(m_dataset->database().dialect(), text);
        m_dataset->setSql(query.sql, query.params);
        m_dataset->open();
        return;
    }
    if (!text.isEmpty())
        m_dataset->locate(m_sort.searchField.isEmpty() ? m_sort.field : m_sort.searchField, text);
}

void CodeListWindow::rowChosen()
{
    if (m_mode == 1)
        pick();
}

// With no pick fields the window just closes. On an empty dataset nothing happens and the window
// stays open. Otherwise it is hidden, not closed, so closeEvent does not reset the dataset and the
// window stays registered for reuse.
void CodeListWindow::pick()
{
    if (m_decl.pickFields.isEmpty()) {
        close();
        return;
    }
    if (m_dataset->isEmpty())
        return;
    if (m_decl.pickToClipboard) {
        QApplication::clipboard()->setText(m_dataset->value(m_decl.pickFields.first()).toString());
    } else {
        QStringList texts;
        for (const QString& field : std::as_const(m_decl.pickFields))
            texts << m_dataset->value(field).toString().trimmed();
        PickResult::shared().set(texts);
    }
    hide();
}

// Acts only while a cell is being edited, and only when that column's field has an entry in
// nestedPickers.
void CodeListWindow::openNestedPicker()
{
    if (!m_grid->isCellEditing())
        return;
    Field* field = m_grid->fieldAt(m_grid->currentIndex().column());
    if (!field)
        return;
    const QString key = m_decl.nestedPickers.value(field->name());
    if (!key.isEmpty())
        askNested(key, field, field->value().toString().trimmed());
}

// commitEditor runs first so the field holds the typed text before it is passed on. The prior mode
// is saved only when this window is not already in mode 2, so a second request does not store 2 as
// the mode to return to. If the target cannot open as a picker, the mode and the field's request
// are undone.
void CodeListWindow::askNested(const QString& key, Field* field, const QString& present, int extra)
{
    m_grid->commitEditor();
    if (m_mode != 2)
        m_modeBeforeNested = m_mode;
    m_mode = 2;
    PickResult::shared().ask(field);
    if (!CodeLists::open(m_shell, key, QPoint(500, 60), 1, present, extra)) {
        m_mode = m_modeBeforeNested;
        PickResult::shared().forget(field);
    }
}

// The result is delivered only when the field waiting for it belongs to this window's dataset.
void CodeListWindow::nestedPickReturned()
{
    if (Field* f = PickResult::shared().asking(); f && f->dataset() == m_dataset)
        PickResult::shared().deliver(f);
}

// Cells open only after Insert, Edit or Post that leaves the dataset in edit. A Post that ends
// editing means the save succeeded, so the list reloads positioned on the saved row.
void CodeListWindow::navigatorClicked(DbNavigator::Button button)
{
    // A refused save leaves the row in editing: its cells stay open for the correction.
    const bool edits = button == DbNavigator::Insert || button == DbNavigator::Edit || button == DbNavigator::Post;
    m_grid->setCellEditing(edits && m_dataset->isEditing());
    if (button == DbNavigator::Post && !m_dataset->isEditing())
        reopenOnSavedKey();
    m_grid->setFocus();
    if (m_status)
        m_status->clearMessage();
}

// The key and the code are read before refresh, which may move the cursor. The row is found by its
// key fields when the dataset has any; otherwise it is found by the code value.
void CodeListWindow::reopenOnSavedKey()
{
    const QVariantList key = m_dataset->currentKey();
    const QString field = codeField();
    const QVariant code = m_dataset->value(field);
    m_dataset->refresh();
    if (!m_dataset->keyFields().isEmpty() && !key.isEmpty())
        m_dataset->locateKey(key);
    else
        m_dataset->locateValue(field, code);
}

// The report library is found by report name under the program directory. A failed run shows its
// message, and nothing is previewed.
void CodeListWindow::printReport(const QString& name, const ReportData& data)
{
    const ReportLibrary library = ReportLibrary::holding(m_shell.programDir().path(), name);
    const auto report = library.run(name, data);
    if (!report) {
        Prompts::instance().message(this, MessageKind::Error, report.message());
        return;
    }
    ReportPrinter printer(*report);
    printer.preview(this);
}

// m_returning ignores the cursor moves made while a deferred return is pending. Checks run only
// for a move between columns on the same row while cells are editing.
void CodeListWindow::columnEntered(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_returning || !current.isValid())
        return;
    if (previous.isValid() && previous.column() != current.column() && previous.row() == current.row() &&
        m_grid->isCellEditing() && m_decl.columnCheck) {
        if (const Field* left = m_grid->fieldAt(previous.column())) {
            if (const auto fault = m_decl.columnCheck(*m_dataset, left->name())) {
                if (fault->warnOnly) {
                    Prompts::instance().message(this, MessageKind::Warning, fault->message);
                } else {
                    if (m_status)
                        m_status->showError(fault->message);
                    // goTo names a column by field, for example Vykon after a bad Vykon and
                    // Odbornost pair in the procedures in use. It is turned into a grid column
                    // through the dataset model.
                    const int column = fault->goTo.isEmpty() ? previous.column()
                                                             : m_grid->datasetModel()->columnOf(fault->goTo);
                    m_returning = true;
                    // The move back is posted to the event loop instead of being made inside this
                    // currentChanged handler.
                    QTimer::singleShot(0, this, [this, row = current.row(), column] {
                        m_grid->setCurrentIndex(m_grid->datasetModel()->index(row, column));
                        m_returning = false;
                    });
                    return;
                }
            }
        }
    }
    if (!m_status)
        return;
    const Field* entered = m_grid->fieldAt(current.column());
    const QString help = entered ? m_decl.columnHelp.value(entered->name()) : QString();
    if (!help.isEmpty()) {
        m_status->clearMessage();
        m_status->showHint(help);
    } else {
        m_status->clearMessage();
    }
}

bool CodeListWindow::event(QEvent* event)
{
    // Activation in mode 2 means the nested picker has handed back focus. The saved mode is
    // restored before the result is delivered.
    if (event->type() == QEvent::WindowActivate && m_mode == 2) {
        m_mode = m_modeBeforeNested;
        nestedPickReturned();
        // An open cell editor shows the picked value, or it would write back what it held.
        if (const QModelIndex here = m_grid->currentIndex(); here.isValid())
            emit m_grid->model()->dataChanged(here, here);
    }
    return QWidget::event(event);
}

void CodeListWindow::closeEvent(QCloseEvent* event)
{
    // mayClose lets a subclass veto closing, and a vetoed close leaves the dataset untouched.
    if (!mayClose()) {
        event->ignore();
        return;
    }
    if (m_dataset->isEditing())
        m_dataset->cancel();
    // The shared dataset gets its default order and filter back for the next window that uses it.
    m_dataset->setSql(baseQuery());
    m_dataset->open();
    event->accept();
}

void CodeListWindow::hideEvent(QHideEvent* event)
{
    // The menu opens it again through its factory, in mode 0.
    m_shell.registerWindow(m_decl.key, nullptr);
    QWidget::hideEvent(event);
}

bool CodeListWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The signals of the search box are blocked while it is cleared, so clearing does not start a
    // search.
    if (watched == m_edHledat && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const QSignalBlocker quiet(m_edHledat);
        m_edHledat->clear();
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Outside cell editing, Enter picks in mode 1. In other modes it moves to the next column
        // and wraps: with 8 columns, column 7 goes to column 0. std::max keeps the modulus from
        // being zero.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !m_grid->isCellEditing()) {
            if (m_mode == 1) {
                rowChosen();
                return true;
            }
            const QModelIndex here = m_grid->currentIndex();
            if (here.isValid())
                m_grid->setCurrentIndex(m_grid->datasetModel()->index(
                    here.row(), (here.column() + 1) % std::max(1, m_grid->datasetModel()->columnCount())));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace CodeLists {

CodeListWindow* makeWindow(Shell& shell, const QString& key); // the members, CodeListMembers.cpp

// Null when the key was never registered or its window has been deleted.
QWidget* existing(const QString& key)
{
    return registry().value(key).data();
}

void remember(const QString& key, QWidget* window)
{
    registry().insert(key, window);
}

// A picker request for a list that cannot open as a picker returns null. The window has still been
// created and registered by then, and it stays hidden. askNested treats the null as a failed
// request.
QWidget* open(Shell& shell, const QString& key, QPoint position, int mode, const QString& initial, int insurer)
{
    auto* window = qobject_cast<CodeListWindow*>(existing(key));
    if (!window) {
        window = makeWindow(shell, key);
        if (!window)
            return nullptr;
        registry().insert(key, window);
    }
    if (mode == 1 && !window->declaration().opensAsPicker)
        return nullptr;
    window->open(position, mode, initial, insurer);
    return window;
}

// A function-local static built on first use. Its defaults are the Qt color dialog and the
// double-entry password prompt, and callers get a mutable reference.
Hooks& hooks()
{
    static Hooks h{[](QWidget* parent, const QColor& initial) { return QColorDialog::getColor(initial, parent); },
                   typeNewPassword};
    return h;
}

} // namespace CodeLists
} // namespace velmora
