/*
 * Draws one of two synthetic 320-by-240-style scenes with QPainter and encodes the image as JPEG
 * in memory with QImageWriter. One Rng seeded by the caller drives every star, cloud and coastline
 * step, so the same kind, size and seed draw the same picture. DrawPictureJpeg picks the scene,
 * and both scenes reuse DrawClouds for scattered translucent ellipses.
 */
#include "Picture.h"

#include <algorithm>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace passgen {

namespace {

void DrawClouds(QPainter& p, Rng& rng, const QRectF& area, int count, int alpha) {
    p.setPen(Qt::NoPen);
    // Each cloud draws from rng in a fixed order (centre x, y, then radii, then alpha); changing
    // that order changes every picture for a seed.
    for (int i = 0; i < count; ++i) {
        const double cx = rng.Uniform(area.left(), area.right());
        const double cy = rng.Uniform(area.top(), area.bottom());
        const double rx = rng.Uniform(3, 14), ry = rx * rng.Uniform(0.3, 0.7);
        // Below(alpha / 2) is 0 to alpha/2 - 1, so with alpha 200 the opacity is 101 to 200.
        p.setBrush(QColor(255, 255, 255, alpha - rng.Below(alpha / 2)));
        p.drawEllipse(QPointF(cx, cy), rx, ry);
    }
}

void DrawEarthLimb(QPainter& p, int w, int h, Rng& rng) {
    p.fillRect(0, 0, w, h, Qt::black);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 25; ++i) {
        p.setBrush(QColor(255, 255, 255, 120 + rng.Below(135)));
        p.drawEllipse(QPointF(rng.Uniform(0, w), rng.Uniform(0, h * 0.45)), 0.6, 0.6);
    }
    // A planet much larger than the frame: only its upper edge shows, as from low orbit.
    const QPointF centre(w * 0.55, h * 3.4);
    const double radius = h * 2.9;
    QRadialGradient sea(centre, radius);
    sea.setColorAt(0.90, QColor(10, 40, 110));
    sea.setColorAt(0.985, QColor(40, 110, 190));
    sea.setColorAt(1.0, QColor(150, 200, 255));
    p.setBrush(sea);
    p.drawEllipse(centre, radius, radius);
    QPainterPath earth;
    earth.addEllipse(centre, radius, radius);
    p.setClipPath(earth);
    // The clip keeps these clouds inside the disc; it is turned off next so the atmosphere ring
    // and glint can draw outside it.
    DrawClouds(p, rng, QRectF(0, h * 0.45, w, h * 0.55), 60, 200);
    p.setClipping(false);
    // Thin blue atmosphere above the limb.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(110, 170, 255, 140), 3));
    p.drawEllipse(centre, radius + 2, radius + 2);
    // Sun glint on the panel hinge at the frame's corner.
    QRadialGradient glint(QPointF(w * 0.1, h * 0.15), w * 0.18);
    glint.setColorAt(0, QColor(255, 250, 220, 230));
    glint.setColorAt(1, QColor(255, 250, 220, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glint);
    // The gradient fades to fully transparent, so filling the whole frame only brightens the
    // corner.
    p.drawRect(0, 0, w, h);
}

void DrawCoastline(QPainter& p, int w, int h, Rng& rng) {
    QLinearGradient sea(0, 0, w, h);
    sea.setColorAt(0, QColor(20, 60, 120));
    sea.setColorAt(1, QColor(10, 35, 80));
    p.fillRect(0, 0, w, h, sea);
    // A coast running across the frame, its line a random walk.
    QPainterPath land;
    land.moveTo(0, h);
    double y = h * rng.Uniform(0.35, 0.55);
    // One point every 4 pixels; each step adds a normal step of sigma 3 and is held between 0.2
    // and 0.8 of the height, and the path closes along the bottom corners, so the land is
    // everything below the line.
    for (int x = 0; x <= w; x += 4) {
        y += rng.Normal(3.0);
        y = std::min(h * 0.8, std::max(h * 0.2, y));
        land.lineTo(x, y);
    }
    land.lineTo(w, h);
    land.closeSubpath();
    QLinearGradient ground(0, h * 0.3, 0, h);
    ground.setColorAt(0, QColor(120, 130, 70));
    ground.setColorAt(1, QColor(70, 90, 40));
    p.setPen(QPen(QColor(210, 200, 150), 1.5));
    p.setBrush(ground);
    p.drawPath(land);
    // A river and a lake.
    p.setPen(QPen(QColor(30, 70, 130), 1.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath river;
    river.moveTo(w * 0.6, h);
    river.cubicTo(w * 0.55, h * 0.85, w * 0.7, h * 0.75, w * 0.62, h * 0.6);
    p.drawPath(river);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 70, 130));
    p.drawEllipse(QPointF(w * 0.3, h * 0.8), 8, 5);
    DrawClouds(p, rng, QRectF(0, 0, w, h), 45, 220);
}

}  // namespace

Bytes DrawPictureJpeg(PictureKind kind, int width, int height, std::uint64_t seed, std::string& error) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    Rng rng(seed);
    {
        // The painter lives in its own scope so its painting ends when it is destroyed, before the
        // image is handed to the writer.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        if (kind == PictureKind::EarthLimb)
            DrawEarthLimb(p, width, height, rng);
        else
            DrawCoastline(p, width, height, rng);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    // On failure error is set and the result is empty; error is left unchanged on success.
    if (!writer.write(image)) {
        error = "cannot write JPEG: " + writer.errorString().toStdString();
        return {};
    }
    return Bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                 reinterpret_cast<const std::uint8_t*>(data.constData()) + data.size());
}

}  // namespace passgen
