// zem-cli send, receive, get and finish: file transfers through the transfer
// dialogs, operated as the user operates them.
#pragma once

namespace zem {

int send_main(int argc, char** argv);
int receive_main(int argc, char** argv);
int get_main(int argc, char** argv);
int finish_main(int argc, char** argv);

}  // namespace zem
