/*
 * Painting and the size, pixmap and name queries all go through icon(), which runs the maker on
 * the first call, keeps the result in the shared state and uses it from then on. Clones hold the
 * same state, so whichever copy is asked first makes the icon for the others too.
 */
#include "platform/qt/deferred_icon_engine.h"

namespace tovikka {

DeferredIconEngine::DeferredIconEngine(std::function<QIcon()> make)
    : shared_(std::make_shared<Shared>(Shared{std::move(make), std::nullopt})) {}

QIcon& DeferredIconEngine::icon() {
  // Calling an empty std::function would throw, so a null QIcon is stored instead.
  if (!shared_->icon) shared_->icon = shared_->make ? shared_->make() : QIcon();
  return *shared_->icon;
}

void DeferredIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                               QIcon::State state) {
  icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize DeferredIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
  return icon().actualSize(size, mode, state);
}

QPixmap DeferredIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
  return icon().pixmap(size, mode, state);
}

QPixmap DeferredIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                         qreal scale) {
  return icon().pixmap(size, scale, mode, state);
}

QList<QSize> DeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
  return icon().availableSizes(mode, state);
}

QString DeferredIconEngine::iconName() { return icon().name(); }

// The caller owns the new engine.
QIconEngine* DeferredIconEngine::clone() const { return new DeferredIconEngine(shared_); }

}  // namespace tovikka
