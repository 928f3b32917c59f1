/*
 * Builds a small in-memory tree of NTFS property records and checks which children a ListingView
 * keeps under its two switches. Without all, only the deleted file shows, and its named stream
 * only when streams are asked for; with all, the live file and every stream show whatever streams
 * is.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/ListingView.h"
#include "engine/model/FileTree.h"
#include "engine/ntfs/NTFSFileProperties.h"

namespace keldrin::cli {
namespace {

// Gives the node a property record with the name, state and stream count, then hangs it under
// parent; release hands the properties object over to the node.
void Add(CFileNode* parent, const char* name, uint8_t state, uint8_t streamCharacters = 0) {
    NTFSPropertiesRecord r;
    r.name = name;
    r.state = state;
    r.streamCharacters = streamCharacters;
    CFileNode* node = CreateFileNode();
    node->SetProperties(CNTFSFileProperties::InitFromRecord(r).release());
    parent->AddChild(node);
}

// Only direct children are read, and the names are sorted so the order the view keeps does not
// matter.
std::vector<std::string> Names(const CFileNode* folder) {
    std::vector<std::string> names;
    for (const CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling())
        names.emplace_back(c->GetProperties()->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ListingView, NamedStreamsOfTheDeletedFilesViewOnlyWhenAsked) {
    TreeOwner<CFileSystemNode> tree(CreateRootNode());
    Add(tree.get(), "gone.txt", kStateDeleted);
    Add(tree.get(), "gone.txt:zone", kStateDeleted, 4);
    Add(tree.get(), "live.txt", 0);
    Add(tree.get(), "live.txt:s", 0, 1);
    // No search criteria, so only all and streams decide what stays.
    const std::optional<SearchCriteria> none;
    struct Case {
        bool all;
        bool streams;
        std::vector<std::string> names;
    } cases[] = {
        {false, false, {"gone.txt"}},
        {false, true, {"gone.txt", "gone.txt:zone"}},
        {true, false, {"gone.txt", "gone.txt:zone", "live.txt", "live.txt:s"}},
        {true, true, {"gone.txt", "gone.txt:zone", "live.txt", "live.txt:s"}},
    };
    for (const Case& c : cases) {
        const ListingView view(tree.get(), c.all, none, c.streams);
        ASSERT_TRUE(view.Root());
        EXPECT_EQ(Names(view.Root()), c.names) << "all " << c.all << ", streams " << c.streams;
    }
}

}  // namespace
}  // namespace keldrin::cli
