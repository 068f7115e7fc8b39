#include "platform/qt/qt_report_pdf.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "platform/qt/qt_paint_surface.h"

namespace tovikka {
namespace {

constexpr int kResolution = 300;              // dots per inch of the page's coordinates
constexpr int kMargin = kResolution * 2 / 3;  // about 17 mm

QString FailureText(const QString& path, const QString& reason) {
  return QStringLiteral("Could not write %1: %2.").arg(path, reason);
}

}  // namespace

bool WriteReportPdfFile(const QString& path, const ReportPage& page, std::string* error) {
  // The file is opened here, so a failure names its reason as the other file errors do.
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    *error = FailureText(path, file.errorString()).toStdString();
    return false;
  }
  QPdfWriter writer(&file);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(kResolution);
  writer.setTitle(QString::fromStdString(page.title));
  writer.setCreator(QStringLiteral("Tovikka"));
  QPainter painter;
  if (!painter.begin(&writer)) {
    *error = FailureText(path, QStringLiteral("the PDF could not be started")).toStdString();
    return false;
  }
  const int width = writer.width() - 2 * kMargin;
  int y = kMargin;

  QFont title = painter.font();
  title.setPointSize(16);
  title.setBold(true);
  painter.setFont(title);
  painter.drawText(QRect(kMargin, y, width, QFontMetrics(title, &writer).height() * 2),
                   Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(page.title));
  y += QFontMetrics(title, &writer).height() * 2;

  QFont table = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  table.setPointSize(9);
  painter.setFont(table);
  const QFontMetrics tableMetrics(table, &writer);
  for (const std::string& line : page.tableLines) {
    painter.drawText(kMargin, y + tableMetrics.ascent(), QString::fromStdString(line));
    y += tableMetrics.lineSpacing();
  }
  y += tableMetrics.lineSpacing();

  if (page.paintPicture) {
    // The picture keeps the pixel geometry of its window; the page only scales it.
    const Rect client = page.pictureClient;
    const double scale = static_cast<double>(width) / (client.right - client.left);
    painter.save();
    painter.translate(kMargin, y);
    painter.scale(scale, scale);
    // The window's own font, at the pixel size of its text.
    QFont text = QFont();
    text.setPixelSize(11);
    painter.setFont(text);
    QtPaintSurface surface(painter, client);
    page.paintPicture(surface);
    painter.restore();
  }
  if (!painter.end()) {
    *error = FailureText(path, QStringLiteral("the PDF could not be finished")).toStdString();
    return false;
  }
  file.close();
  if (file.error() != QFileDevice::NoError) {
    *error = FailureText(path, file.errorString()).toStdString();
    return false;
  }
  return true;
}

}  // namespace tovikka
