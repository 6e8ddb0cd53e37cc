/*
 * Loads a storyboard file into a shared parsed document and turns a scene, found by identifier,
 * into a view controller of the scene's class. The controller is made and woken at once, but its
 * view tree is built only through the loader it is given. That loader decodes the scene's view,
 * constraints, outlets and actions with a fresh InterfaceDecoder each time it runs. Damage in the
 * file surfaces as console lines and null results rather than exceptions.
 */
#include "platform/ui/interface/Storyboard.h"

#include "platform/foundation/Console.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/interface/InterfaceDecoder.h"

#include <nlohmann/json.hpp>

namespace platform::ui {

struct Storyboard::Document {
    nlohmann::json json;
};

std::shared_ptr<Storyboard> Storyboard::named(const std::string& name, const Bundle& bundle)
{
    auto path = bundle.pathForResource(name, "storyboard.json");
    if (!path) {
        platform::console("Could not find a storyboard named '" + name + "' in bundle " + bundle.path().string());
        return nullptr;
    }
    auto document = std::make_shared<Document>();
    document->json = readInterfaceFile(*path);
    // Unreadable JSON reads as a non-object and is reported here too.
    if (!document->json.is_object() || !document->json.contains("scenes") || !document->json["scenes"].is_array()) {
        platform::console("Storyboard '" + name + "' is not a valid storyboard file");
        return nullptr;
    }
    return std::make_shared<Storyboard>(name, document);
}

Storyboard::Storyboard(std::string name, std::shared_ptr<const Document> document)
    : name_(std::move(name))
    , document_(std::move(document))
{
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController()
{
    std::optional<std::string> identifier;
    // A non-text "initialViewController" throws and is reported as damage, unlike a missing one
    // below.
    try {
        identifier = InterfaceObject(document_->json, "").string("initialViewController");
    } catch (const InterfaceFileError& error) {
        platform::console("Storyboard '" + name_ + "' is damaged: " + error.what());
        return nullptr;
    }
    if (!identifier) {
        platform::console("Storyboard '" + name_ + "' has no initial view controller");
        return nullptr;
    }
    return instantiateViewController(*identifier);
}

std::shared_ptr<ViewController> Storyboard::instantiateViewController(const std::string& identifier)
{
    try {
        auto scenes = InterfaceObject(document_->json, "").objects("scenes").value_or(std::vector<InterfaceObject> {});
        // Scenes are scanned in order and the first matching identifier wins; a scene without one
        // never matches, while one whose identifier is not text throws before later scenes are
        // seen.
        for (const auto& scene : scenes) {
            if (scene.string("identifier") == identifier)
                return instantiate(scene);
        }
    } catch (const InterfaceFileError& error) {
        platform::console("Storyboard '" + name_ + "' is damaged: " + error.what());
        return nullptr;
    }
    platform::console(
        "Storyboard '" + name_ + "' doesn't contain a view controller with identifier '" + identifier + "'");
    return nullptr;
}

std::shared_ptr<ViewController> Storyboard::instantiate(const InterfaceObject& scene)
{
    // A scene without "class" gets the plain ViewController.
    std::string className = scene.string("class").value_or("ViewController");
    auto controller = ClassRegistry::shared().makeViewController(className);
    if (!controller) {
        platform::console("Unknown view controller class " + className + " in storyboard '" + name_ + "'");
        return nullptr;
    }
    // shared_from_this() needs this storyboard to be owned by a shared_ptr, as named() makes it.
    controller->setStoryboard(shared_from_this());
    // Keep the document alive as long as the screen may still load its view.
    controller->setViewLoader(
        [document = document_, scene, name = name_, className](ViewController& owner) -> std::shared_ptr<View> {
            try {
                // A new decoder each time the loader runs gives a fresh id table and a fresh view
                // tree.
                InterfaceDecoder decoder(name + ".storyboard");
                auto view = scene.object("view");
                auto root = view ? decoder.decodeView(*view) : nullptr;
                // A missing "view", or a root of an unknown class, leaves the controller with no
                // view.
                if (!root)
                    return nullptr;
                // A root without "frame" fills the main screen's bounds.
                if (!view->has("frame"))
                    root->setFrame(Screen::main().bounds());
                root->setTranslatesAutoresizingMaskIntoConstraints(true);
                if (auto constraints = scene.objects("constraints"))
                    decoder.decodeConstraints(*constraints);
                root->setTranslatesAutoresizingMaskIntoConstraints(true);
                // The controller, not a view, owns the scene's outlets and actions.
                InterfaceOwner self { &owner, nullptr };
                if (auto outlets = scene.names("outlets"))
                    decoder.connectOutlets(*outlets, self, className);
                if (auto actions = scene.names("actions"))
                    decoder.connectActions(*actions, self, className);
                // After outlets and actions, so views are woken with their connections in place.
                decoder.finish();
                return root;
            } catch (const InterfaceFileError& error) {
                platform::console("Storyboard '" + name + "' is damaged: " + error.what());
                return nullptr;
            }
        });
    // This wakes the controller itself; awakeFromNib for its views runs in finish() inside the
    // loader.
    controller->awakeFromNib();
    return controller;
}

} // namespace platform::ui
