/*
 * Turns a PNG or JPEG file into a textured quad and draws it, moved by an optional animation
 * track. A sprite comes out of create only when decoding, quad and GL upload have all succeeded,
 * and destroyArray releases it.
 */
#include "engine/graphics/ImageSprite.h"

#include <cstring>
#include <new>

#include "engine/core/AnimTrack.h"
#include "engine/graphics/Image.h"

ImageSprite::ImageSprite() = default;

ImageSprite::~ImageSprite() {
    texture.free();
    material.reset();
}

ImageSprite* ImageSprite::create(const char* path, bool png) {
    Texture::setDefaultFilter(1);
    if (!path || path[0] == '\0' || std::strlen(path) >= 1024) return nullptr;
    // An array of one, because destroyArray releases it with delete[].
    ImageSprite* s = new (std::nothrow) ImageSprite[1];
    if (!s) return nullptr;
    bool ok;
    {
        Image image;
        ok = png ? image.loadPngFile(path) : image.loadJpegFile(path);
        if (ok) ok = s->texture.fromImage(&image);
    }
    if (ok) ok = s->buildQuad();
    if (ok) {
        s->texture.upload();
        // Without a GL context nothing was uploaded: no texture to show.
        ok = s->texture.getId() != 0;
    }
    if (!ok) {
        destroyArray(s);
        return nullptr;
    }
    s->setMaterial(&s->material);
    s->material.setTexture(&s->texture);
    s->place(ORVA_Float3{0, 0, -201}, 0, 1);
    return s;
}

void ImageSprite::destroyArray(ImageSprite* sprites) { delete[] sprites; }

void ImageSprite::setAnimTrack(ImageSprite* sprite, AnimTrack* track) {
    if (sprite) sprite->animTrack = track;
}

void animateSprite(ImageSprite* sprite) {
    if (!sprite) return;
    AnimTrack* track = sprite->getAnimTrack();
    if (track && track->isPlaying()) {
        track->update();
        // Values 0 and 1 give the top-left corner, 3 to 5 the rotation; value 2 is not used here.
        const AnimKey k = track->getCurrent();
        sprite->setTopLeft(k.values[0], k.values[1]);  // places again, absolute, rebuilt
        sprite->setRotation(ORVA_Float3{k.values[3], k.values[4], k.values[5]});
    }
    // Without a playing track the sprite is still drawn, at the place it last had.
    sprite->draw();
}
