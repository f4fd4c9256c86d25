/*
 * Wraps one Qt Charts view and a save button. showBars rebuilds the chart from scratch on each
 * call and clear empties it. The button follows m_empty, so a PNG can be saved only while
 * something is drawn. The saved PNG is a grab of the view as it appears on screen, so its pixel
 * size follows the widget's current size.
 */
#include "reports/ChartPanel.h"

#include "widgets/Prompts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace velmora {

ChartPanel::ChartPanel(QWidget* parent, const QString& name, const QString& title)
    : QWidget(parent), m_title(title)
{
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QChartView(new QChart, this);
    m_view->setObjectName(name + QStringLiteral("View"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumSize(320, 200);
    m_view->chart()->setTitle(title);
    m_save = new QPushButton(QStringLiteral("Uložit PNG"), this);
    m_save->setObjectName(name + QStringLiteral("Png"));
    m_save->setEnabled(false);
    // Stretch 1 gives the chart all the spare height, while the button keeps its own size at the
    // right.
    layout->addWidget(m_view, 1);
    layout->addWidget(m_save, 0, Qt::AlignRight);
    connect(m_save, &QPushButton::clicked, this, &ChartPanel::askAndSave);
}

void ChartPanel::clear()
{
    QChart* chart = m_view->chart();
    // The axes must go along with the series, otherwise each showBars would add another pair of
    // axes beside the old ones.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    m_empty = true;
    m_save->setEnabled(false);
}

void ChartPanel::showBars(const QStringList& categories, const Series& series,
                          std::optional<double> threshold, const QString& thresholdName)
{
    // Starting from an empty chart means no series or axis of an earlier call remains.
    clear();
    QChart* chart = m_view->chart();
    auto* bars = new QBarSeries;
    // The scale's top starts at the threshold, so the level line always falls inside the range,
    // and then grows to the largest value.
    double top = threshold.value_or(0.0);
    for (const auto& [name, values] : series) {
        auto* set = new QBarSet(name);
        for (double v : values) {
            *set << v;
            top = std::max(top, v);
        }
        bars->append(set);
    }
    chart->addSeries(bars);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    auto* y = new QValueAxis;
    // This adds ten per cent headroom: with a largest bar of 40 and a threshold of 50 the axis
    // runs from 0 to 55. With nothing above zero it falls back to 0 to 1, so the range is never
    // empty.
    y->setRange(0, top > 0 ? top * 1.1 : 1.0);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    if (threshold) {
        // Across the whole width: category positions run from -0.5 to count - 0.5.
        auto* line = new QLineSeries;
        line->setName(thresholdName);
        line->append(-0.5, *threshold);
        line->append(categories.size() - 0.5, *threshold);
        QPen pen(Qt::red);
        pen.setWidth(2);
        pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        chart->addSeries(line);
        // A second, hidden value axis with the same span places the line's x coordinates on the
        // category positions. With three categories the bars sit at 0, 1 and 2 and the line runs
        // from -0.5 to 2.5. The line shares y, so its level matches the bars' scale.
        auto* lineX = new QValueAxis;
        lineX->setRange(-0.5, categories.size() - 0.5);
        lineX->setVisible(false);
        chart->addAxis(lineX, Qt::AlignTop);
        line->attachAxis(lineX);
        line->attachAxis(y);
    }
    m_empty = false;
    m_save->setEnabled(true);
}

QImage ChartPanel::image() const
{
    // This is a grab of the view at its current widget size, not a fresh rendering at a fixed
    // size.
    return m_view->grab().toImage();
}

Status ChartPanel::savePng(const QString& path) const
{
    if (!image().save(path, "PNG"))
        return Status::failure(QStringLiteral("Graf se nepodařilo uložit do souboru %1.").arg(path));
    return {};
}

void ChartPanel::askAndSave()
{
    const QString path = Prompts::instance().saveFileName(this, QStringLiteral("Uložit graf"),
                                                          m_title + QStringLiteral(".png"),
                                                          QStringLiteral("Obrázek PNG (*.png)"));
    // An empty path ends here, with no file written and no message shown.
    if (path.isEmpty())
        return;
    if (Status s = savePng(path); !s)
        Prompts::instance().message(this, MessageKind::Error, s.message());
}

} // namespace velmora
