#pragma once

#include "data/Result.h"

#include <QImage>
#include <QWidget>

#include <optional>

#include <utility>
#include <vector>

class QPushButton;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace velmora {

// A chart of a statistics window with its "Uložit PNG" button. The image it saves is the one printed
// with the window's report.
class ChartPanel : public QWidget
{
    Q_OBJECT
public:
    // `name` names the panel; its chart view and button get the suffixes "View" and "Png".
    ChartPanel(QWidget* parent, const QString& name, const QString& title);

    using Series = std::vector<std::pair<QString, std::vector<double>>>;
    // Bars of each series side by side over `categories`; `threshold`, when given, a marked level line.
    void showBars(const QStringList& categories, const Series& series, std::optional<double> threshold = {},
                  const QString& thresholdName = {});
    void clear();
    bool isEmpty() const { return m_empty; }

    QImage image() const;
    Status savePng(const QString& path) const;

private:
    void askAndSave();

    QChartView* m_view;
    QPushButton* m_save;
    QString m_title;
    bool m_empty = true;
};

} // namespace velmora
