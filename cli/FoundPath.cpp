#include "cli/FoundPath.h"

#include "engine/model/FileProperties.h"

namespace keldrin::cli {

CFileNode* FindPath(CFileNode* root, std::string_view path) {
    CFileNode* node = root;
    while (node && !path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        CFileNode* found = nullptr;
        for (CFileNode* child = node->GetFirstChild(); child && !found; child = child->GetNextSibling()) {
            const IFileProperties* properties = child->GetProperties();
            if (properties && std::string_view(properties->GetName(), properties->GetNameLength()) == part)
                found = child;
        }
        node = found;
    }
    return node;
}

}  // namespace keldrin::cli
