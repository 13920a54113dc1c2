// Entry point of the archive downloader.
int main(int argc, char** argv)
{
    return 0;
}
