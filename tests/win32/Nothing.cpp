// SPDX-License-Identifier: MIT
// The smallest console program, the baseline of the start-up benchmark.
int main()
{
    return 0;
}
