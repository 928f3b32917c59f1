// One QApplication for all cases; the offscreen platform, so no display is needed (the discovery
// run of CTest gets no environment of its own, hence the default here).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string>

namespace {

// The flows write their state files into the data folder: each case gets an empty one of its own,
// never the user's, so no case sees what an earlier one saved.
class DataFolderPerTest final : public ::testing::EmptyTestEventListener {
  public:
    DataFolderPerTest() {
        std::string root = (std::filesystem::temp_directory_path() / "keldrin-ui-XXXXXX").string();
        if (mkdtemp(root.data())) root_ = root;
    }
    ~DataFolderPerTest() override {
        std::error_code error;
        if (!root_.empty()) std::filesystem::remove_all(root_, error);
    }
    void OnTestStart(const ::testing::TestInfo&) override {
        if (root_.empty()) return;
        const std::filesystem::path home = root_ / std::to_string(++count_);
        std::error_code error;
        std::filesystem::create_directories(home, error);
        setenv("KELDRIN_HOME", home.c_str(), 1);
    }

  private:
    std::filesystem::path root_;
    int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings the cases write (the tips ticked away) go to a folder of their own, never the user's.
    std::string config = (std::filesystem::temp_directory_path() / "keldrin-ui-config-XXXXXX").string();
    if (mkdtemp(config.data())) setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DataFolderPerTest);
    const int result = RUN_ALL_TESTS();
    std::error_code error;
    if (config.find("XXXXXX") == std::string::npos) std::filesystem::remove_all(config, error);
    return result;
}
