#pragma once
// A Sprite with its own Material and Texture made from one PNG or JPEG
// file, and an optional animation track (not owned) that moves and turns it.
#include "engine/graphics/Material.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"

class AnimTrack;

class ImageSprite : public Sprite {
public:
    ImageSprite();
    ~ImageSprite();

    // Sets the default texture filter to linear (in every case), then reads
    // the picture, uploads it (GL context needed) and places the whole-view
    // quad at layer 0. Null for a null, empty or 1024-character path, an
    // unreadable picture or a texture that could not be uploaded. Free the
    // result with destroyArray.
    static ImageSprite* create(const char* path, bool png);
    static void destroyArray(ImageSprite* sprites);
    // Null sprite: nothing; a null track unlinks.
    static void setAnimTrack(ImageSprite* sprite, AnimTrack* track);

    Material* getOwnMaterial() { return &material; }
    Texture* getTexture() { return &texture; }
    AnimTrack* getAnimTrack() const { return animTrack; }

private:
    Material material;
    Texture texture;
    AnimTrack* animTrack = nullptr;
};

// Advances a playing track (values 1 and 2 become left and top, 4 to 6 the
// rotation in degrees), then draws the sprite. Null: nothing.
void animateSprite(ImageSprite* sprite);
