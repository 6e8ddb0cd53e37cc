// The second half of the home screen: the access card, the two card faces,
// the profile photo, paging and fitting the faces to their pages.
#include "TOLVEN/home/MainController.h"

#include "TOLVEN/home/CharacterText.h"
#include "TOLVEN/home/MenuController.h"
#include "TOLVEN/home/ViewHelpers.h"
#include "TOLVEN/home/CardErrorText.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/BackendServices.h"

#include "lumitrex/Error.h"
#include "lumitrex/MobileCard.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileURL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/graphics/Image.h"

#include <algorithm>
#include <cmath>

namespace tolven {

using namespace platform::ui;
using platform::DispatchQueue;

namespace {

// How many leading characters of the session's expiry value the card back shows, cut by
// characterPrefix.
constexpr std::size_t expiryDateLength = 10;
// Asset names of the page indicator images, used exactly as they are written.
constexpr const char* selectedDot = "paginationDot_sel";
constexpr const char* otherDot = "paginationDot _nonsel";

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

// Returns null when no asset has the name, which clears the image it is given to.
std::shared_ptr<const Image> namedImage(const std::string& name)
{
    auto image = Image::named(name);
    return image ? std::make_shared<const Image>(std::move(*image)) : nullptr;
}

// The record's file name decides where the photo is written and read: only a
// plain name stays inside the documents folder.
std::optional<std::filesystem::path> photoFile(const std::string& fileName)
{
    // For example "photo.jpg" becomes documents/photo.jpg, while "a/photo.jpg", "..", an empty
    // name or one holding a NUL byte is rejected and nothing is written or read.
    bool plain = !fileName.empty() && fileName != "." && fileName != ".." && fileName.find('/') == std::string::npos
        && fileName.find('\0') == std::string::npos;
    if (!plain) {
        platform::console("profile photo not downloaded: \"" + fileName + "\" is not a plain file name");
        return std::nullopt;
    }
    return platform::documentsFolder() / fileName;
}

void setText(const std::weak_ptr<Label>& label, const std::string& text)
{
    // A label that is gone is skipped silently.
    if (auto shown = label.lock())
        shown->setText(text);
}

void setImage(const std::weak_ptr<ImageView>& imageView, const std::string& name)
{
    if (auto shown = imageView.lock()) {
        // The image name is kept beside the image itself.
        shown->setImage(namedImage(name));
        shown->setImageName(name);
    }
}

// The smallest rectangle holding both; `into` starts as the null rectangle,
// which a union with any rectangle replaces, an empty one included.
void unite(std::optional<Rect>& into, const Rect& rect)
{
    // The first rectangle is taken as it is.
    if (!into) {
        into = rect;
        return;
    }
    double minX = std::min(into->minX(), rect.minX());
    double minY = std::min(into->minY(), rect.minY());
    double maxX = std::max(into->maxX(), rect.maxX());
    double maxY = std::max(into->maxY(), rect.maxY());
    // For example {0,0,10,10} united with {5,5,10,10} gives {0,0,15,15}.
    into = Rect { minX, minY, maxX - minX, maxY - minY };
}

} // namespace

// Steps run in order: card key, card views, texts on the next main-queue turn, then the photo
// either from the saved file or by a new download.
void MainController::setupCardAndPhoto(std::int64_t gubun, const UserItem& item, const PhotoDescription& photo)
{
    auto key = defaults().stringForKey("cardKey").value_or("");
    // Without a stored key the access card is not touched; the same key serves as both uid and
    // mid.
    if (!key.empty())
        activateMobileCard(key, key);
    configureCardViews(gubun);
    // The texts are filled again on a later main-queue turn, after configureCardViews has run.
    DispatchQueue::main().async([weak = weakSelf(), gubun] {
        if (auto self = weak.lock())
            self->fillCardTexts(gubun);
    });

    // The photo is named by the address fetched, file id included: the
    // download address alone is the same for every employee.
    auto address = backend::photoDownloadAddress(photo.downloadURL, photo.fileId).value_or(photo.downloadURL);
    auto saved = defaults().stringForKey("downloadURL");
    // The same address as last time means the saved file is shown and nothing is downloaded.
    if (saved == address) {
        // A record without a photo names no file: there is nothing to show then.
        auto name = defaults().stringForKey("fileName").value_or(photo.fileName);
        auto file = name.empty() ? std::nullopt : photoFile(name);
        if (!file) {
            DispatchQueue::main().async([weak = weakSelf()] {
                if (auto self = weak.lock())
                    self->loadProfileImage("");
            });
            return;
        }
        defaults().setString("fileURL", platform::fileURLString(*file));
        // The closure carries the file URL as read back from the default just written.
        DispatchQueue::main().async([weak = weakSelf(), fileURL = defaults().stringForKey("fileURL").value_or("")] {
            if (auto self = weak.lock())
                self->loadProfileImage(fileURL);
        });
        return;
    }
    // The new address is saved before the download, and handlePhotoDownload removes it again on
    // failure.
    defaults().setString("downloadURL", address);
    // A name left by a failed download of another photo must not be read
    // for this one.
    if (saved)
        defaults().setString("fileName", photo.fileName);
    else
        defaults().removeObject("fileName");
    downloadProfilePhoto(photo.downloadURL, photo.fileName, photo.fileId, item.userToken.value_or(""));
}

void MainController::activateMobileCard(const std::string& uid, const std::string& mid)
{
    platform::console("uid : " + uid + ", mid : " + mid);
    // A setData error is logged, and proximity and advertising are set up all the same.
    try {
        mobileCard.setData(uid, mid);
    } catch (const lumitrex::Error& error) {
        // The card keeps what it had and is started all the same; the line
        // says why no reader accepts it.
        platform::console("mobileCard setData error: " + errorTextualForm(error.code()) + " "
            + lumitrex::errorDescription(error.code()));
    }
    mobileCard.setProximityLevel(lumitrex::MobileCard::Proximity::middle);
    // Advertising is started only when it is not running already, so repeated set-ups do not
    // restart it.
    if (mobileCard.isAdvertising())
        return;
    try {
        mobileCard.startAdvertising();
    } catch (const lumitrex::Error& error) {
        platform::console(
            "mobileCard error: " + errorTextualForm(error.code()) + " " + lumitrex::errorDescription(error.code()));
    }
}

void MainController::configureCardViews(std::int64_t gubun)
{
    // Does nothing until the scroll view has a non-empty size; viewDidLayoutSubviews adds the
    // views later.
    addPagingSubviews(false);
    if (auto photo = frontView->profile_img.lock())
        photo->setImage(imageAtFileURL(defaults().stringForKey("fileURL").value_or("")));

    auto& session = AppSession::shared();
    // gubun 1 shows fixed labels with the Korean name, department and expiry value; otherwise the
    // English name, rank and department are shown.
    if (gubun == 1) {
        setImage(frontView->title_img, "rectangle219");
        setImage(backView->back_airline_img, "group25");
        setText(backView->back_sabun, "출입증번호 ID Number");
        setText(backView->back_sabun_txt, session.sabun);
        setText(backView->back_department, "만료일자 Expiry Date");
        setText(frontView->title_label, session.department);
        setText(frontView->profile_name, session.name);
        setText(backView->back_department_text, characterPrefix(session.expireDt, expiryDateLength));
        setText(backView->back_rank, "출입건물 Authorized Facility");
        setText(backView->back_rank_text, "ZEL");
    } else {
        setImage(frontView->title_img, "group22");
        setImage(backView->back_airline_img, "group22");
        setText(frontView->profile_name, session.nameEng);
        setText(backView->back_sabun_txt, session.sabun);
        setText(backView->back_rank_text, session.rank);
        setText(backView->back_department_text, session.department);
    }

    if (auto pages = pageControl.lock()) {
        // Two pages, the front face and the back; the selected indicator image starts on page 0.
        pages->setNumberOfPages(2);
        pages->setBackgroundStyle(PageControlBackgroundStyle::prominent);
        pages->setBackgroundColor(Color::white());
        pages->setIndicatorImage(namedImage(selectedDot), 0);
    }
    // The tap is added once; the flag is set only when the menu view exists, so a later call tries
    // again.
    if (!didAddMenuTap) {
        if (auto menu = menuView.lock()) {
            didAddMenuTap = true;
            menu->addGestureRecognizer(
                std::make_shared<TapGestureRecognizer>([weak = weakSelf()](TapGestureRecognizer&) {
                    if (auto self = weak.lock())
                        self->LoginClick();
                }));
            menu->setUserInteractionEnabled(true);
        }
    }
    // The faces are refitted on the next layout pass, since the texts and images may change their
    // size.
    needsFitToScreen = true;
    view()->setNeedsLayout();
}

void MainController::fillCardTexts(std::int64_t gubun)
{
    auto& session = AppSession::shared();
    // As loadMainScreen sets only 0 or 1, this branch matches the gubun 1 branch of
    // configureCardViews and sets the same texts again.
    if (gubun != 0) {
        setText(frontView->title_label, session.department);
        setText(backView->back_sabun_txt, session.sabun);
        setText(backView->back_department_text, characterPrefix(session.expireDt, expiryDateLength));
        setText(frontView->profile_name, session.name);
        setText(backView->back_rank, "출입건물 Authorized Facility");
        setText(backView->back_rank_text, "ZEL");
    } else {
        setText(backView->back_rank_text, session.rank);
        setText(backView->back_sabun_txt, session.sabun);
        setText(backView->back_department_text, session.department);
        setText(frontView->profile_name, session.nameEng);
    }
    needsFitToScreen = true;
    view()->setNeedsLayout();
}

void MainController::downloadProfilePhoto(
    const std::string& address, const std::string& fileName, const std::string& fileId, const std::string& userToken)
{
    auto source = backend::photoDownloadAddress(address, fileId);
    // Without a fetch address nothing is downloaded.
    if (!source)
        return;
    auto destination = photoFile(fileName);
    if (!destination)
        return;
    // An error answer is no photo: it must not replace the one there is.
    backend::profilePhoto(*source, userToken, idToken(), *destination)
        ->validateStatus(200, 299)
        .onDownloadResponse(DispatchQueue::main(),
            [weak = weakSelf(), destination = *destination](const platform::DownloadResponse& response) {
                if (auto self = weak.lock())
                    self->handlePhotoDownload(response.error, destination);
            });
}

void MainController::handlePhotoDownload(
    const std::optional<platform::HttpClientError>& error, const std::filesystem::path& destination)
{
    if (error) {
        platform::console("download error: " + error->description());
        // The next load of the screen downloads again.
        defaults().removeObject("downloadURL");
        return;
    }
    // The file URL is saved only after a successful download.
    defaults().setString("fileURL", platform::fileURLString(destination));
    DispatchQueue::main().async([weak = weakSelf(), fileURL = defaults().stringForKey("fileURL").value_or("")] {
        if (auto self = weak.lock())
            self->loadProfileImage(fileURL);
    });
}

void MainController::loadProfileImage(const std::string& fileURL)
{
    if (auto photo = frontView->profile_img.lock())
        photo->setImage(imageAtFileURL(fileURL));
    // A new photo can change the face's size, so it is refitted.
    needsFitToScreen = true;
    view()->setNeedsLayout();
}

void MainController::viewDidLayoutSubviews()
{
    auto scroll = scollView.lock();
    // A scroll view with no size yet can hold no pages, so layout waits for one.
    if (!scroll || scroll->bounds().isEmpty())
        return;
    // Unchanged bounds keep the paging constraints; new bounds rebuild them and force a refit.
    if (scroll->bounds() == lastScrollBounds) {
        addPagingSubviews(false);
    } else {
        lastScrollBounds = scroll->bounds();
        addPagingSubviews(true);
        needsFitToScreen = true;
    }
    if (needsFitToScreen) {
        // The flag is cleared before fitting, so a layout pass that fitCardFaces triggers does not
        // fit again.
        needsFitToScreen = false;
        fitCardFaces();
    }
}

void MainController::addPagingSubviews(bool rebuild)
{
    auto scroll = scollView.lock();
    if (!scroll || scroll->bounds().isEmpty())
        return;
    // The view tree and the face-to-container constraints are built only once.
    if (!didAddPagingSubviews) {
        didAddPagingSubviews = true;
        for (const auto& view : { frontContainer, backContainer, std::static_pointer_cast<View>(frontView),
                 std::static_pointer_cast<View>(backView) })
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
        scroll->addSubview(frontContainer);
        scroll->addSubview(backContainer);
        frontContainer->addSubview(frontView);
        backContainer->addSubview(backView);
        for (const auto& [face, container] : { std::pair<View*, View*> { frontView.get(), frontContainer.get() },
                 { backView.get(), backContainer.get() } }) {
            faceConstraints.push_back(face->leadingAnchor().constraintEqualTo(container->leadingAnchor()));
            faceConstraints.push_back(face->trailingAnchor().constraintEqualTo(container->trailingAnchor()));
            faceConstraints.push_back(face->topAnchor().constraintEqualTo(container->topAnchor()));
            faceConstraints.push_back(face->bottomAnchor().constraintEqualTo(container->bottomAnchor()));
        }
        LayoutConstraint::activate(faceConstraints);
    }
    // A rebuild drops the old paging constraints so that new ones can be made against the current
    // size.
    if (rebuild && !pagingConstraints.empty()) {
        LayoutConstraint::deactivate(pagingConstraints);
        pagingConstraints.clear();
    }
    if (!pagingConstraints.empty())
        return;
    auto& content = scroll->contentLayoutGuide();
    // Each container gets the scroll view's size, and the back container sits after the front one
    // and closes the content guide, so the content is two pages wide.
    pagingConstraints = {
        frontContainer->leadingAnchor().constraintEqualTo(content.leadingAnchor()),
        frontContainer->topAnchor().constraintEqualTo(content.topAnchor()),
        frontContainer->bottomAnchor().constraintEqualTo(content.bottomAnchor()),
        frontContainer->widthAnchor().constraintEqualTo(scroll->widthAnchor()),
        frontContainer->heightAnchor().constraintEqualTo(scroll->heightAnchor()),
        backContainer->leadingAnchor().constraintEqualTo(frontContainer->trailingAnchor()),
        backContainer->topAnchor().constraintEqualTo(content.topAnchor()),
        backContainer->bottomAnchor().constraintEqualTo(content.bottomAnchor()),
        backContainer->widthAnchor().constraintEqualTo(scroll->widthAnchor()),
        backContainer->heightAnchor().constraintEqualTo(scroll->heightAnchor()),
        backContainer->trailingAnchor().constraintEqualTo(content.trailingAnchor()),
    };
    LayoutConstraint::activate(pagingConstraints);
}

void MainController::fitCardFaces()
{
    // Layout runs from the outside in, so every frame is current before it is measured.
    view()->layoutIfNeeded();
    frontContainer->layoutIfNeeded();
    backContainer->layoutIfNeeded();
    frontView->layoutIfNeeded();
    backView->layoutIfNeeded();
    fitCardToScreen(*frontView, *frontContainer);
    fitCardToScreen(*backView, *backContainer);
}

// Visits every descendant depth-first and unites each one's bounds in the container's coordinates,
// the face's own bounds last, so the result always holds a value.
Rect MainController::contentFrame(View& view, View& container)
{
    std::optional<Rect> content;
    std::vector<View*> stack { &view };
    while (!stack.empty()) {
        View* current = stack.back();
        stack.pop_back();
        for (const auto& subview : current->subviews()) {
            stack.push_back(subview.get());
            unite(content, subview->convertRectTo(subview->bounds(), &container));
        }
    }
    unite(content, view.convertRectTo(view.bounds(), &container));
    return *content;
}

void MainController::fitCardToScreen(View& view, View& container)
{
    // Resetting to identity lets each fit measure the unscaled face and start from scratch.
    view.setTransform(AffineTransform::identity());
    container.layoutIfNeeded();
    view.layoutIfNeeded();

    Rect content = contentFrame(view, container);
    // A one-point margin is kept inside the container; an empty area after the inset is left
    // unfitted.
    Rect available = container.bounds().insetBy(1, 1);
    if (available.width() <= 0 || available.height() <= 0)
        return;
    double overflowAcross
        = std::max(content.maxX() - available.maxX(), 0.0) + std::max(available.minX() - content.minX(), 0.0);
    double overflowDown
        = std::max(content.maxY() - available.maxY(), 0.0) + std::max(available.minY() - content.minY(), 0.0);
    // Overflow under half a point counts as fitting, and the face keeps the identity transform.
    if (overflowAcross < 0.5 && overflowDown < 0.5)
        return;

    // For example content 400×300 in 350×600 gives min(0.875, 2, 1) = 0.875; the 1.0 cap stops
    // enlarging and the floor of 1 guards against a zero size.
    double scale = std::min({ available.width() / std::max(content.width(), 1.0),
        available.height() / std::max(content.height(), 1.0), 1.0 });
    view.setTransform(AffineTransform::scale(scale, scale));
    // Translations added after the scale are measured in scaled units, so screen distances are
    // divided by the scale; the floor avoids dividing by zero.
    const double divisor = std::max(scale, 0.0001);

    // Centre the scaled content in the available area.
    view.layoutIfNeeded();
    content = contentFrame(view, container);
    double dx = available.midX() - content.midX();
    double dy = available.midY() - content.midY();
    if (std::abs(dx) > 0.1 || std::abs(dy) > 0.1)
        view.setTransform(view.transform().translatedBy(dx / divisor, dy / divisor));

    // Then pull back whatever still sticks out, the leading and top edges first.
    view.layoutIfNeeded();
    content = contentFrame(view, container);
    double cx = 0;
    // The leading and top checks run second and overwrite, so when content sticks out at both ends
    // the leading or top edge is kept inside.
    if (content.maxX() > available.maxX())
        cx = available.maxX() - content.maxX();
    if (content.minX() < available.minX())
        cx = available.minX() - content.minX();
    double cy = 0;
    if (content.maxY() > available.maxY())
        cy = available.maxY() - content.maxY();
    if (content.minY() < available.minY())
        cy = available.minY() - content.minY();
    if (std::abs(cx) > 0.1 || std::abs(cy) > 0.1)
        view.setTransform(view.transform().translatedBy(cx / divisor, cy / divisor));
}

void MainController::scrollViewDidScroll(ScrollView& scrollView)
{
    // For example an offset of 375 in a 375-wide frame gives 1.0, page 1, while 180 gives 0.48,
    // page 0; the floor of 1 guards against a zero width.
    double position = scrollView.contentOffset().x / std::max(scrollView.frame().width(), 1.0);
    updatePage(static_cast<int>(std::round(position)));
}

void MainController::updatePage(int page)
{
    auto pages = pageControl.lock();
    if (!pages)
        return;
    pages->setCurrentPage(page);
    // The selected image goes on the current page and the other image on the remaining page of the
    // two.
    pages->setIndicatorImage(namedImage(selectedDot), page);
    pages->setIndicatorImage(namedImage(otherDot), page == 0 ? 1 : 0);
}

} // namespace tolven
