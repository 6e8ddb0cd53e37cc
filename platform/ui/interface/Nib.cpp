/*
 * Loads a nib file once into a shared parsed document and builds fresh views from it on each
 * instantiate(). instantiate() drives one InterfaceDecoder through a fixed order: top-level views,
 * then constraints, then the owner's outlets and actions, then finish(). Any InterfaceFileError
 * along the way is caught there, so callers receive either every decoded top-level view or none.
 */
#include "platform/ui/interface/Nib.h"

#include "platform/foundation/Console.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/interface/InterfaceDecoder.h"

#include <nlohmann/json.hpp>

namespace platform::ui {

struct Nib::Document {
    nlohmann::json json;
};

std::shared_ptr<Nib> Nib::named(const std::string& name, const Bundle& bundle)
{
    auto path = bundle.pathForResource(name, "nib.json");
    if (!path) {
        platform::console("Could not load NIB in bundle: '" + bundle.path().string() + "' with name '" + name + "'");
        return nullptr;
    }
    auto document = std::make_shared<Document>();
    document->json = readInterfaceFile(*path);
    // Also rejects what readInterfaceFile returns for unreadable JSON, since that is not an
    // object.
    if (!document->json.is_object() || !document->json.contains("objects") || !document->json["objects"].is_array()) {
        platform::console("NIB '" + name + "' is not a valid interface file");
        return nullptr;
    }
    return std::make_shared<Nib>(name, document);
}

Nib::Nib(std::string name, std::shared_ptr<const Document> document)
    : name_(std::move(name))
    , document_(std::move(document))
{
}

std::vector<std::shared_ptr<View>> Nib::instantiate(InterfaceOwner owner, const std::string& ownerClass) const
{
    try {
        // A new decoder per call, so ids registered by one instantiation never reach another.
        InterfaceDecoder decoder(name_ + ".nib");
        InterfaceObject file(document_->json, "");
        std::vector<std::shared_ptr<View>> objects;
        for (const auto& spec : file.objects("objects").value_or(std::vector<InterfaceObject> {})) {
            // A view of an unknown class is left out rather than failing the whole nib.
            if (auto view = decoder.decodeView(spec))
                objects.push_back(view);
        }
        // Read after every top-level view is decoded, so constraints can name ids from any of
        // them.
        if (auto constraints = file.objects("constraints"))
            decoder.decodeConstraints(*constraints);
        // Top-level views keep the frames the file gives them.
        for (auto& view : objects)
            view->setTranslatesAutoresizingMaskIntoConstraints(true);
        // Without an explicit class, the owner's own class name is used, the controller taking
        // precedence over the view.
        std::string className = ownerClass;
        if (className.empty())
            className = owner.controller ? owner.controller->className()
                : owner.view             ? owner.view->className()
                                         : std::string();
        if (owner.controller || owner.view) {
            if (auto outlets = file.names("ownerOutlets"))
                decoder.connectOutlets(*outlets, owner, className);
            if (auto actions = file.names("ownerActions"))
                decoder.connectActions(*actions, owner, className);
        }
        // Last, so the owner's outlets and actions are connected before views are woken.
        decoder.finish();
        return objects;
    } catch (const InterfaceFileError& error) {
        // Views already built are dropped along with the decoder; the caller gets an empty list.
        platform::console("NIB '" + name_ + "' is damaged: " + error.what());
        return {};
    }
}

std::vector<std::shared_ptr<View>> loadNibNamed(
    const std::string& name, InterfaceOwner owner, const std::string& ownerClass)
{
    auto nib = Nib::named(name);
    return nib ? nib->instantiate(owner, ownerClass) : std::vector<std::shared_ptr<View>> {};
}

} // namespace platform::ui
