// An icon that is made at its first use, for icons that are seldom or never drawn but whose
// making is dear (an icon read from a picture file asks every image-format plugin first).
#pragma once

#include <QIcon>
#include <QIconEngine>
#include <functional>
#include <memory>
#include <optional>

namespace tovikka {

class DeferredIconEngine : public QIconEngine {
 public:
  // `make` runs at most once, when the icon is first drawn or asked for its pictures; the copies
  // an icon makes of its engine share the one made icon.
  explicit DeferredIconEngine(std::function<QIcon()> make);

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override;
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
  QString iconName() override;
  // Answered without making the icon: buttons ask it when they lay themselves out.
  bool isNull() override { return false; }
  QIconEngine* clone() const override;

  // Whether the icon has been made yet.
  bool made() const { return shared_->icon.has_value(); }

 private:
  struct Shared {
    std::function<QIcon()> make;
    std::optional<QIcon> icon;
  };
  explicit DeferredIconEngine(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  QIcon& icon();

  std::shared_ptr<Shared> shared_;
};

}  // namespace tovikka
