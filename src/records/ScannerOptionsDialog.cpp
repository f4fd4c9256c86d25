/*
 * Builds a form from a device's option list, one control per option, and later reports only the
 * settings the user altered. For each option the constructor picks a control, stores a closure
 * that reads that control's current value, and records the value the closure gives right after the
 * control took the option's value. changes() runs each closure again and compares the result with
 * the recorded value. The dialog keeps no link to the scanner: the caller passes the options in
 * and reads the changes out.
 */
#include "records/ScannerOptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace velmora::records {

ScannerOptionsDialog::ScannerOptionsDialog(const QList<ScannerOption>& options, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Nastavení skeneru"));
    auto* body = new QWidget;
    auto* form = new QFormLayout(body);
    for (const ScannerOption& o : options) {
        QWidget* control = nullptr;
        std::function<QVariant()> value;
        // The control is chosen in this order: a tick box for any Bool, a drop-down whenever
        // choices exist, a spin box for a number with a real range (maximum > minimum), and a line
        // edit for everything else, including numbers without a range.
        if (o.kind == ScannerOption::Kind::Bool) {
            auto* box = new QCheckBox;
            box->setChecked(o.value.toBool());
            value = [box] { return QVariant(box->isChecked()); };
            control = box;
        } else if (!o.choices.isEmpty()) {
            auto* combo = new QComboBox;
            combo->addItems(o.choices);
            // A number is matched against the choices by its shortest text, so 300.0 becomes
            // "300", the form a choice of "300" is written in. A value that is not among the
            // choices leaves the combo on its first entry, and that entry is what gets recorded as
            // shown.
            combo->setCurrentText(o.kind == ScannerOption::Kind::Text ? o.value.toString()
                                                                      : QString::number(o.value.toDouble()));
            const bool text = o.kind == ScannerOption::Kind::Text;
            value = [combo, text] {
                return text ? QVariant(combo->currentText()) : QVariant(combo->currentText().toDouble());
            };
            control = combo;
        } else if (o.kind == ScannerOption::Kind::Int && o.maximum > o.minimum) {
            auto* spin = new QSpinBox;
            spin->setRange(int(o.minimum), int(o.maximum));
            spin->setValue(o.value.toInt());
            // Integer spin boxes report a double, as number choices and number edits do, so every
            // number option leaves the dialog as a double.
            value = [spin] { return QVariant(double(spin->value())); };
            control = spin;
        } else if (o.kind == ScannerOption::Kind::Real && o.maximum > o.minimum) {
            auto* spin = new QDoubleSpinBox;
            spin->setRange(o.minimum, o.maximum);
            spin->setDecimals(2);
            spin->setValue(o.value.toDouble());
            value = [spin] { return QVariant(spin->value()); };
            control = spin;
        } else {
            auto* edit = new QLineEdit(o.value.toString());
            const bool text = o.kind == ScannerOption::Kind::Text;
            value = [edit, text] {
                return text ? QVariant(edit->text()) : QVariant(edit->text().toDouble());
            };
            control = edit;
        }
        control->setObjectName(o.name);
        control->setToolTip(o.description);
        form->addRow(o.title, control);
        // The value recorded here is read back through the closure after the control has applied
        // its range or choices. An Int option of 15 with a range of 0 to 10 is recorded as 10.0,
        // so an untouched control does not send 10 back.
        m_entries.append({o.name, value, value()});
    }
    auto* scroll = new QScrollArea;
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Accepting the dialog is labelled as starting the scan.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Skenovat"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Storno"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    resize(460, 520);
}

QList<std::pair<QString, QVariant>> ScannerOptionsDialog::changes() const
{
    // Only what the user changed: a value the control had to round or bound is not sent back.
    QList<std::pair<QString, QVariant>> changed;
    // Entries keep the form's order, which is the order of the options passed in, so the returned
    // list keeps that order too.
    for (const Entry& e : m_entries)
        if (const QVariant now = e.value(); now != e.shown)
            changed.append({e.name, now});
    return changed;
}

} // namespace velmora::records
