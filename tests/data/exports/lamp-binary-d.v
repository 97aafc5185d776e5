// lamp: 3 states in 2-bit codes on D flip-flops, written by tcoder-cli.
// y follows x and the state q; each rising edge of clk takes q to the next state,
// or with rst to the reset state. Where no row gives the next state q holds, an
// output no row sets is 0, and rows that overlap add up (or).
module lamp (
    input clk,
    input rst, // synchronous, active high: to the reset state
    input [1:0] x, // x[1] is an input cube's first column
    output reg [1:0] y // y[1] is an output cube's first column
);
    // The states' codes, q[1] a code's first character.
    localparam [1:0] S_off = 2'b00; // state 1, off, the reset state
    localparam [1:0] S_on = 2'b01; // state 2, on
    localparam [1:0] S_dim = 2'b10; // state 3, dim

    reg [1:0] q = S_off;
    reg [1:0] d; // the D flip-flops' inputs: the next code
    reg known; // a row gives the next state

    always @* begin
        d = 2'b00;
        known = 1'b0;
        y = 2'b00;
        case (q)
        S_off: begin
            if ((x & 2'b10) == 2'b10) begin // 1- off on 10
                known = 1'b1;
                d = d | S_on;
                y = y | 2'b10;
            end
            if ((x & 2'b01) == 2'b00) begin // -0 * on -1
                known = 1'b1;
                d = d | S_on;
                y = y | 2'b01;
            end
        end
        S_on: begin
            if (x == 2'b01) begin // 01 on dim 0-
                known = 1'b1;
                d = d | S_dim;
            end
            if (x == 2'b00) begin // 00 on * 01
                y = y | 2'b01;
            end
            if ((x & 2'b01) == 2'b00) begin // -0 * on -1
                known = 1'b1;
                d = d | S_on;
                y = y | 2'b01;
            end
        end
        S_dim: begin
            if (x == 2'b11) begin // 11 dim off 1-
                known = 1'b1;
                d = d | S_off;
                y = y | 2'b10;
            end
            if ((x & 2'b01) == 2'b00) begin // -0 * on -1
                known = 1'b1;
                d = d | S_on;
                y = y | 2'b01;
            end
        end
        default: ; // a code no state has
        endcase
    end

    always @(posedge clk)
        if (rst)
            q <= S_off;
        else if (known)
            q <= d;
endmodule
