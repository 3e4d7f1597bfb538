// The two-button alert dialog: a title, a message and a positive and a
// negative button, each with a label and an action. The engine draws it as
// a modal panel over everything: while it shows, a dimmed cover blocks
// every tap on the scene below. One alert at a time; showing another
// replaces the one on screen (whose actions then never run).
//
// It is a real object tree, kept across scene changes, so tests and the
// harness find and tap it by path:
//   Alert                 the cover (blocks the pointer)
//   Alert/Panel           the dialog's background
//   Alert/Title, Alert/Message        labels (Text)
//   Alert/Positive, Alert/Negative    buttons, each with a "Label" child
#pragma once

#include <functional>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class SceneManager;
class Object;

struct AlertDialog {
    std::string title;
    std::string message;
    std::string positiveLabel;
    std::string negativeLabel;
    std::function<void()> onPositive;  // may be empty: the button only closes
    std::function<void()> onNegative;
    // The positive choice loses something (leaving a game): the negative,
    // safe one then wears the action's accent and the positive the quiet look.
    bool positiveLoses = false;
};

class Alerts {
public:
    explicit Alerts(SceneManager& scenes);
    ~Alerts();
    Alerts(const Alerts&) = delete;
    Alerts& operator=(const Alerts&) = delete;

    void Show(AlertDialog dialog);
    // Hides the alert without running an action.
    void Close();
    bool IsShown() const;

    // The "Alert" object, made on first use; null before any Show.
    Object* Root() const { return root; }

    // Keeps the alert the last child of the persistent root (which lies over
    // the scene), so it draws over and takes taps before anything placed
    // there since, the waiting overlay included. The engine calls it each
    // frame before input.
    void KeepOnTop();

private:
    void Build();
    // Fits the dialog to its texts and the window; again when the window changes.
    void Layout();
    void Choose(bool positive);

    SceneManager& scenes;
    Object* root = nullptr;
    AlertDialog current;
    Vec2 laidFor{-1, -1};
};

}  // namespace engine
