#pragma once

#include "data/Messages.h"

#include <QWidget>

namespace velmora {

class Dataset;
class DbEdit;
class Shell;
class StatusLine;

// One insurer as a form over the shared insurers list. The checks of a save name the control that
// gets the focus; their messages stand in the status bar.
class TFoZdrPojD : public QWidget
{
    Q_OBJECT
public:
    // Created once at `position`, then shown and focused.
    static TFoZdrPojD* open(Shell& shell, QPoint position);
    ~TFoZdrPojD() override;
    StatusLine* statusLine() const { return m_status; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit TFoZdrPojD(Shell& shell);
    DbEdit* edit(const char* name, const char* field, bool bold = false);
    bool editing() const;

    Shell& m_shell;
    Dataset& m_zdrPoj;
    StatusLine* m_status;
    MessageFn m_previousMessages;
};

} // namespace velmora
