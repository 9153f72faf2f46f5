// The charts' labels as painted: the width the core leaves for a label (text_width) holds
// the label in the painter's face, and a painted performance chart keeps its tick labels
// inside the picture.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>

#include "core/analysis/performance_chart.h"
#include "core/common/chart_axis.h"
#include "render/drawing_painter.h"

namespace durafin::render {
namespace {

TEST(ChartLabels, TheRoomLeftForALabelHoldsItAsPainted) {
    QImage image(10, 10, QImage::Format_RGB32);
    for (int size : {0, 8, 9, 12})
        for (const char* text : {"0.2", "1.25", "-1,500", "1,300.00", "2,342,760.29", "2026-01-21", "900,000", "0.45亿",
                                 "4.5e30", "总值", "价格", "H指", "总 资 金 变 化 图", "(次)"}) {
            const QFontMetricsF metrics(text_font(size), &image);
            EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(text)), text_width(text, size > 0 ? size : 9))
                << text << " at " << size;
        }
}

TEST(ChartLabels, APaintedPerformanceChartShowsItsTickLabelsWhole) {
    analysis::PerformanceChart c;
    std::vector<analysis::ChartPoint> points;
    for (int i = 0; i < 30; ++i)
        points.push_back({Date(2026, 1, 1).plus_days(i), i, 1 + i * 0.01, 2342760.29 + i * 1000, 3000, 1300});
    c.set_points(points);
    const analysis::PerformanceChart::Picture pic = c.draw();
    const QImage img = image(pic.drawing, analysis::kChartWidth, analysis::kChartHeight);
    // the tick labels stand in the teal strip right of the plot; each is painted whole when
    // its ink ends before the picture's right edge: the last column stays teal (but for the
    // base level's line, which runs to the edge)
    const int base_level = pic.drawing[3].y1;
    int labels = 0;
    for (const Primitive& p : pic.drawing) {
        if (p.kind != Primitive::Kind::Text || p.size != kDefaultTextSize) continue;
        ++labels;
        for (int y = p.y; y < p.y + 12; ++y) {
            if (y == base_level) continue;
            EXPECT_EQ(img.pixelColor(analysis::kChartWidth - 1, y), QColor(kTeal)) << p.text;
        }
    }
    EXPECT_GE(labels, 3);
}

}  // namespace
}  // namespace durafin::render
