/*
 * Edits one text field of a dataset record in a separate window, using a memo bound to the field
 * and a navigator that offers only Edit, Post and Cancel. `edit` keeps at most one editor alive
 * through a guarded pointer and replaces any earlier one. The window refuses to close while the
 * dataset is still editing and the memo's document is modified, and shows a red warning instead.
 * `settled` clears that state once a navigator click or a dataset state change shows that editing
 * has ended. Escape closes the window, and F7 or a double click in the text runs the optional
 * texts opener.
 */
#include "records/TFoKomentar.h"

#include "data/Dataset.h"
#include "widgets/DbMemo.h"
#include "widgets/DbNavigator.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::records {

namespace {
// Guarded pointer, so it turns null by itself once the editor is deleted, and `current` then
// returns null.
QPointer<TFoKomentar> g_open;
}

TFoKomentar* TFoKomentar::edit(const QString& title, Dataset* dataset, const QString& layout,
                               const QString& field, QWidget* parent)
{
    if (g_open) {
        // The old editor goes; what was typed there stays in the record being edited.
        g_open->m_memo->commit();
        // With no dataset, `hasUnsavedChange` is false, so `closeEvent` cannot refuse the close
        // that follows.
        g_open->m_dataset = nullptr;
        g_open->close();
        // Deletes the widget now, so it does not wait for the deferred deletion that
        // `WA_DeleteOnClose` schedules.
        delete g_open.data();
    }
    auto* editor = new TFoKomentar(title, dataset, layout, field, parent);
    g_open = editor;
    editor->show();
    editor->raise();
    editor->activateWindow();
    editor->m_memo->setFocus();
    return editor;
}

TFoKomentar* TFoKomentar::current()
{
    return g_open;
}

TFoKomentar::TFoKomentar(const QString& title, Dataset* dataset, const QString& layout, const QString& field,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), m_dataset(dataset), m_memo(new DbMemo(this)), m_nav(new DbNavigator(this)),
      m_warning(new QLabel(QStringLiteral("Potvrďte nebo zrušte provedené změny v textu !"), this))
{
    setObjectName(QStringLiteral("Komentar"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    // Layout "2" gives an 850×500 window with 23 px text; any other value gives 615×500 with 16 px
    // text.
    const bool zoom = layout == QLatin1String("2");
    setGeometry(zoom ? QRect(220, 150, 850, 500) : QRect(200, 100, 615, 500));

    m_memo->setObjectName(QStringLiteral("MemKomentar"));
    m_memo->setField(dataset, field);
    QFont font = m_memo->font();
    font.setPixelSize(zoom ? 23 : 16);
    m_memo->setFont(font);
    // Key presses reach the memo itself, while mouse double clicks reach its viewport, so both
    // objects are filtered.
    m_memo->installEventFilter(this);
    m_memo->viewport()->installEventFilter(this);

    m_nav->setObjectName(QStringLiteral("NavKomentar"));
    m_nav->setDataset(dataset);
    m_nav->setVisibleButtons(DbNavigator::Edit | DbNavigator::Post | DbNavigator::Cancel);
    m_nav->setHint(DbNavigator::Edit, QStringLiteral("Opravit údaje"));
    m_nav->setHint(DbNavigator::Post, QStringLiteral("Potvrdit změny"));
    m_nav->setHint(DbNavigator::Cancel, QStringLiteral("Zrušit změny"));
    // After Post or Cancel the dataset has left editing, so the warning and the modified flag are
    // reset.
    connect(m_nav, &DbNavigator::clicked, this, [this] {
        if (m_dataset && !m_dataset->isEditing())
            settled();
    });
    // Also covers editing that ends outside this window's navigator.
    if (dataset)
        connect(dataset, &Dataset::stateChanged, this, [this] {
            if (m_dataset && !m_dataset->isEditing())
                settled();
        });

    m_warning->setObjectName(QStringLiteral("LbPotvrzeni"));
    m_warning->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    m_warning->hide();

    auto* layoutBox = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(m_nav);
    top->addWidget(m_warning, 1);
    layoutBox->addLayout(top);
    layoutBox->addWidget(m_memo, 1);
    // The document starts unmodified after the field is loaded, so only later typing counts as a
    // change.
    m_memo->document()->setModified(false);
}

bool TFoKomentar::hasUnsavedChange() const
{
    // All three must hold. For example, text typed and then posted leaves the dataset not editing,
    // so the result is false and the window may close.
    return m_dataset && m_dataset->isEditing() && m_memo->document()->isModified();
}

void TFoKomentar::settled()
{
    m_memo->document()->setModified(false);
    m_warning->hide();
}

void TFoKomentar::closeEvent(QCloseEvent* event)
{
    // The close is ignored, and the user must Post or Cancel first.
    if (hasUnsavedChange()) {
        m_warning->show();
        m_memo->setFocus();
        event->ignore();
        return;
    }
    event->accept();
}

void TFoKomentar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFoKomentar::eventFilter(QObject* watched, QEvent* event)
{
    // Double clicks are consumed only when an opener is set; otherwise they fall through to the
    // base filter.
    const bool f7 = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7;
    if ((f7 || event->type() == QEvent::MouseButtonDblClick) && m_openTexts) {
        m_openTexts();
        return true;
    }
    // Escape typed in the memo reaches the memo first, so it is caught here to close the window.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        watched == m_memo) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora::records
