// The sample-data tool. "vxdata build <dir>" writes the sample data tree into <dir>;
// "vxdata list <file>" lists a data file's containers (names, sizes, magic words);
// "vxdata seeds <tree> <dir>" writes the fuzz targets' seeds from a built tree into <dir>.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/datagen/ContainerList.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/FuzzSeeds.h"
#include "tools/datagen/SampleTree.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vxdata build <dir>\n       vxdata list <file>\n"
               "       vxdata seeds <tree> <dir>\n");
  return 2;
}

int List(const char* path) {
  datagen::Bytes data;
  if (!datagen::ReadHostFile(path, &data)) {
    std::fprintf(stderr, "vxdata: cannot read %s: list takes one data file\n", path);
    return 1;
  }
  std::fputs(datagen::ListContainer(data).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "seeds") == 0) {
    return datagen::WriteFuzzSeeds(argv[2], argv[3]) ? 0 : 1;
  }
  if (argc != 3) return Usage();
  if (std::strcmp(argv[1], "build") == 0) return datagen::BuildSampleTree(argv[2]) ? 0 : 1;
  if (std::strcmp(argv[1], "list") == 0) return List(argv[2]);
  return Usage();
}
