// The draw step of a frame: walks an object tree in order and lets every
// component of each active object append to the draw list. Children draw
// after (over) their parent; a clip region pushed by a component holds for
// that object's subtree only.
#pragma once

namespace engine {

class DrawList;
class Object;

void DrawTree(const Object& root, DrawList& list);

}  // namespace engine
