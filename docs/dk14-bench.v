// A first simulation of the module that
//   tcoder-cli export tests/data/lgsynth91/dk14.kiss2 --format verilog -o dk14.v
// writes: a reset, then eight clock cycles with the inputs 0 to 7, each cycle's inputs,
// state and outputs printed just before its rising clock edge.
//   iverilog -g2005 -o dk14-sim docs/dk14-bench.v dk14.v && vvp -n dk14-sim
module dk14_bench;
    reg clk = 1'b0, rst = 1'b1;
    reg [2:0] x = 3'b000;
    wire [4:0] y;
    integer i;

    dk14 dut (.clk(clk), .rst(rst), .x(x), .y(y));

    always #5 clk = ~clk;

    initial begin
        @(negedge clk) rst = 1'b0;
        for (i = 0; i < 8; i = i + 1) begin
            x = i[2:0];
            #4 $display("x %b  state q %b  outputs y %b", x, dut.q, y);
            @(negedge clk);
        end
        $finish;
    end
endmodule
